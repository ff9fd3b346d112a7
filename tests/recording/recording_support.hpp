// Sessions played with and without VGWREC in the driver's place, and what
// they leave: the results the host printed, video memory, the recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/calls/call_script.hpp"
#include "host/backends/session.hpp"

namespace rectest {

struct Played {
  std::vector<std::string> results;  // "OPERATION -> VALUE" lines of the calls, in order
  std::vector<uint8_t> vram;         // the four planes, 128 KB each
  std::string dos_output;            // what DOS function 09h printed
  size_t guard_records = 0;
};

// A directory of its own for the test that is running, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

host::CallScript example(const std::string& name);  // examples/NAME
Played play(const host::CallScript& script, const host::SessionOptions& options = {});
// Plays the script with the recorder standing in (each call flushed unless
// `buffered`), its log going to `log`.
Played play_recorded(const host::CallScript& script, const std::string& log, bool buffered = false,
                     host::SessionOptions options = {});
std::vector<uint8_t> file_bytes(const std::filesystem::path& path);

}  // namespace rectest
