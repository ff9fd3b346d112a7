// Call scripts: a host's calls to the driver as text, one statement a line.
//
//   data NAME bytes 0x81 0xFF ...     data NAME words 100 -5 0x10 ...
//   data NAME cstr "text"             data NAME counted "text"
//   data NAME zero N                  OPERATION ARG ...
//   peek NAME COUNT                   peekptr NAME COUNT
//   data NAME at SEG:OFF KIND ...     any data kind, placed at that far address
//
// An argument is an integer (decimal, negative decimal or 0x hex) from -32768
// to 65535, a negative one as its two's complement, or @NAME, the two words of
// a far pointer to a data block, segment first; @NAME+N points N bytes into
// the block. The values of `words` take the same range, those of `bytes`
// -128 to 255.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/backends/operations.hpp"

namespace host {

class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& file, int line, const std::string& message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

struct ScriptArg {
  bool is_pointer = false;
  uint16_t value = 0;     // when not a pointer
  std::string data_name;  // when a pointer
  uint16_t offset = 0;    // bytes into the block
};

struct Statement {
  enum class Kind { data, call, peek, peekptr };
  Kind kind = Kind::call;
  int line = 0;
  std::string name;            // data block name, or the operation
  std::vector<uint8_t> bytes;  // data contents
  bool fixed = false;          // data placed at at_segment:at_offset, not in the host's data area
  uint16_t at_segment = 0, at_offset = 0;
  Operation operation{};       // for calls
  std::vector<ScriptArg> args; // for calls
  uint32_t count = 0;          // for peek and peekptr
};

struct CallScript {
  std::string file;
  std::vector<Statement> statements;
};

// Parses and checks a whole script; the first fault throws ScriptError, whose
// message shows every byte that is not printable as \xNN.
CallScript parse_call_script(const std::string& text, const std::string& file);
// Reads the script at `path`; "-" reads standard input, named kStandardInputName.
CallScript read_call_script(const std::string& path);
inline constexpr const char* kStandardInputName = "<stdin>";

}  // namespace host
