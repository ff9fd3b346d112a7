// Call files: a call script compiled into the binary form VGWHOST.EXE plays
// on DOS (the format is in dos/call_file_format.h). `vgw1024 compile` writes
// them; the dosbox backend makes one for each run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/calls/call_script.hpp"

namespace host {

// Where the data blocks lie in the host's data segment: as the emulated host
// places them in its own block (the HostInfoBlock first, then each block on a
// word boundary, in script order).
struct DataLayout {
  uint16_t info_offset = 0;
  std::map<std::string, uint16_t> offsets;
};

// Throws ScriptError at the data statement that does not fit.
DataLayout lay_out_data(const CallScript& script);

std::vector<uint8_t> compile_call_file(const CallScript& script, uint16_t host_magic = 0xA55A);

// Writes the bytes to `path`; throws std::runtime_error naming the path.
void write_call_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace host
