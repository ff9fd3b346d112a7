/*
 * Compiles a parsed script into the binary call file. lay_out_data first gives each data block an
 * offset in the host's segment, repeating the placement rules of Session; compile_call_file then
 * writes a header, one tagged record per statement and an end tag, using those offsets wherever a
 * block is named. write_call_file stores the bytes. A script that can't be expressed throws
 * ScriptError with its line, before anything reaches the disk.
 */
#include "host/calls/call_file.hpp"

#include <fstream>
#include <stdexcept>

#include "dos/call_file_format.h"

namespace host {

namespace {

// The emulated host's data area in its segment (host/backends/session.cpp): from
// offset 0x10 to its stack, the HostInfoBlock first.
constexpr uint32_t kDataStart = 0x0010;
// Must agree with the data area in session.cpp, or the offsets here would differ from those of an
// emulated session.
constexpr uint32_t kDataEnd = 0xFFF0 - 0x1000;
constexpr uint32_t kInfoBlockBytes = 10;

// 0x1F becomes 0x20, and an even offset stays as it is.
uint32_t next_word_boundary(uint32_t at) {
  return (at + 1) & ~uint32_t{1};
}

void put8(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
}
// Low byte first; bits above the lower 16 are dropped, so callers must keep values in range.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// The length is a single byte, so a name may have at most 255 characters.
void put_name(std::vector<uint8_t>& out, const std::string& name) {
  put8(out, static_cast<uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

uint8_t result_code(ResultKind kind) {
  switch (kind) {
    case ResultKind::byte:
      return VGW_CALL_RESULT_BYTE;
    case ResultKind::word:
      return VGW_CALL_RESULT_WORD;
    case ResultKind::far_pointer:
      return VGW_CALL_RESULT_FAR;
    case ResultKind::none:
      break;
  }
  return VGW_CALL_RESULT_NONE;
}

}  // namespace

DataLayout lay_out_data(const CallScript& script) {
  DataLayout layout;
  layout.info_offset = static_cast<uint16_t>(kDataStart);
  // The info block fills 0x10 to 0x19, so the first data block starts at 0x1A.
  uint32_t next = next_word_boundary(kDataStart + kInfoBlockBytes);
  for (const Statement& st : script.statements) {
    if (st.kind != Statement::Kind::data) continue;
    if (st.fixed) {
      throw ScriptError(script.file, st.line,
                        "data " + st.name + " at a far address: a call file places data in the host's own segment only");
    }
    // The subtraction can't wrap: kDataEnd is even, so a block that fits still leaves next at or
    // below it after rounding.
    if (st.bytes.size() > kDataEnd - next) {
      throw ScriptError(script.file, st.line,
                        "host data area full: cannot place " + std::to_string(st.bytes.size()) +
                            " bytes for " + st.name);
    }
    layout.offsets[st.name] = static_cast<uint16_t>(next);
    next = next_word_boundary(next + static_cast<uint32_t>(st.bytes.size()));
  }
  return layout;
}

std::vector<uint8_t> compile_call_file(const CallScript& script, uint16_t host_magic) {
  const DataLayout layout = lay_out_data(script);
  const char* const magic = VGW_CALL_FILE_MAGIC;  // its four letters, without the terminator
  std::vector<uint8_t> out(magic, magic + 4);
  put16(out, VGW_CALL_FILE_VERSION);
  put16(out, host_magic);
  put16(out, layout.info_offset);
  // Ten bytes are written so far; the rest of the header is filled with zeros.
  out.resize(VGW_CALL_FILE_HEADER_BYTES, 0);

  for (const Statement& st : script.statements) {
    switch (st.kind) {
      case Statement::Kind::data:
        put8(out, VGW_CALL_TAG_DATA);
        put16(out, static_cast<uint32_t>(st.line));
        put16(out, layout.offsets.at(st.name));
        // Fits 16 bits, because lay_out_data has already refused blocks larger than the data area.
        put16(out, static_cast<uint32_t>(st.bytes.size()));
        out.insert(out.end(), st.bytes.begin(), st.bytes.end());
        break;
      case Statement::Kind::peek:
      case Statement::Kind::peekptr:
        put8(out, st.kind == Statement::Kind::peek ? VGW_CALL_TAG_PEEK : VGW_CALL_TAG_PEEKPTR);
        put16(out, static_cast<uint32_t>(st.line));
        put16(out, layout.offsets.at(st.name));
        put16(out, st.count & 0xFFFF);  // 65,536 is written as 0
        if (st.name.size() > VGW_CALL_MAX_NAME) {
          throw ScriptError(script.file, st.line, "a block name longer than 255 characters");
        }
        put_name(out, st.name);
        break;
      // The host's segment isn't known here, so a pointer's segment word is written as 0 and its
      // position marked in the mask. The value 5 followed by a pointer 2 bytes into a block at
      // 0x1A gives the words 5, 0, 0x1C and the mask 2, bit 1 being the segment word.
      case Statement::Kind::call: {
        std::vector<uint16_t> words;
        uint32_t mask = 0;
        for (const ScriptArg& a : st.args) {
          if (a.is_pointer) {
            mask |= 1u << words.size();
            words.push_back(0);
            words.push_back(static_cast<uint16_t>(layout.offsets.at(a.data_name) + a.offset));
          } else {
            words.push_back(a.value);
          }
        }
        if (words.size() > VGW_CALL_MAX_WORDS) {
          throw ScriptError(script.file, st.line, "more argument words than a call file holds");
        }
        put8(out, VGW_CALL_TAG_CALL);
        put8(out, st.operation.slot);
        put8(out, static_cast<uint32_t>(words.size()));
        put8(out, result_code(st.operation.result));
        put16(out, static_cast<uint32_t>(st.line));
        put16(out, mask);
        for (uint16_t w : words) put16(out, w);
        put_name(out, std::string(st.operation.name));
        break;
      }
    }
  }
  put8(out, VGW_CALL_TAG_END);
  return out;
}

void write_call_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path + ": cannot create");
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failure such as a full disk may show up just here;
  // the check must come after it.
  out.close();
  if (!out) throw std::runtime_error(path + ": write error");
}

}  // namespace host
