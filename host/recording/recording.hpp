// A recording VGWREC.EXE wrote (dos/vgwrec/recording_format.h), read back:
// driver_entry, then each call the host made with the words it pushed, the
// host memory the call read and what the host got back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

struct RecordedRegion {
  uint16_t offset = 0;
  uint16_t segment = 0;
  std::vector<uint8_t> bytes;
};

struct RecordedEntry {
  uint16_t info_segment = 0, info_offset = 0;
  uint16_t host_magic = 0;
  uint16_t result = 0;  // the size the driver reported, in paragraphs
  uint16_t driver_code = 0, table_offset = 0, table_segment = 0;  // as the driver wrote them
  uint16_t colour_count = 0;
};

struct RecordedCall {
  size_t offset = 0;  // of its call record in the file
  uint8_t slot = 0;
  std::vector<uint16_t> words;  // in push order
  std::vector<RecordedRegion> read;
  bool returned = false;  // false: the recording ends before the call came back
  uint16_t ax = 0, dx = 0;
  std::vector<RecordedRegion> returned_regions;
};

struct Recording {
  uint16_t version = 0;
  uint16_t recorder_segment = 0, driver_segment = 0;
  std::vector<RecordedEntry> entries;  // one for each driver_entry the host made
  std::vector<RecordedCall> calls;
  // Where reading stopped short of the file's end, and why; empty for a whole
  // recording. What came before it is in entries and calls.
  std::optional<size_t> damage_offset;
  std::string damage;
};

// Never throws for what the bytes hold: a damaged or truncated recording
// yields what it holds up to the last whole record, and the damage.
Recording parse_recording(std::span<const uint8_t> bytes);

}  // namespace host
