// Records every write the driver makes outside what it owns, and every video
// access outside the installed video memory. Tests and the fuzzer fail on any record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

struct GuardRecord {
  uint32_t address;  // linear address, or plane address for video records
  uint32_t size;
  std::string what;  // e.g. "write outside owned memory", "video write to bank 3"
};

// What an owned range lets the driver do: a string the host hands it may be
// read but not written, its own blocks both.
enum class Access : uint8_t { read = 1, write = 2, read_write = 3 };

class Guard {
 public:
  struct Range {
    uint32_t begin;  // linear, inclusive
    uint32_t end;    // linear, exclusive
    std::string label;
    Access access = Access::read_write;
  };

  // Ownership: the image, host buffers handed to the driver. The DOS blocks the
  // driver holds are added and removed by the DOS model (own/disown by label).
  void own(uint32_t begin, uint32_t end, std::string label, Access access = Access::read_write);
  void disown(const std::string& label);
  // True when every byte of [address, address + size) lies in ranges granting `access`.
  bool owns(uint32_t address, uint32_t size, Access access = Access::read_write) const;
  const std::vector<Range>& owned() const { return owned_; }

  // Ranges the driver may not write even where it owns them (the fuzzer
  // denies each call the parts of the driver's own blocks it has no use for);
  // removed by label.
  void deny_writes(uint32_t begin, uint32_t end, std::string label);
  void allow_writes(const std::string& label);

  // Only writes made while armed (during a driver call) are checked.
  void arm(bool on) { armed_ = on; }
  bool armed() const { return armed_; }

  void check_write(uint32_t address, uint32_t size);  // records if not owned
  // The native build's far reads are checked too (the emulated backend does
  // not hook reads): the driver reads only what it owns or was handed.
  void check_read(uint32_t address, uint32_t size);
  void record(uint32_t address, uint32_t size, std::string what);

  // Video memory the driver may not touch during a call: reads from plane
  // address `read_from` and writes from `write_from` to the end of the planes,
  // except in [allow_begin, allow_end). The VGA model reports each window
  // access that lands there while armed. The fuzzer fences off the off-screen
  // area this way, opening for each call only the part the operation keeps
  // there, and all of video memory for writes of operations that only read
  // the screen. Off (from = end of the planes) by default.
  void protect_video(uint32_t read_from, uint32_t write_from, uint32_t allow_begin = 0, uint32_t allow_end = 0);
  void unprotect_video() { protect_video(kNoFence, kNoFence); }
  bool video_protected(uint32_t plane_address) const { return plane_address >= video_from_; }
  void check_video(uint32_t plane_address, bool write);

  const std::vector<GuardRecord>& records() const { return records_; }
  void clear_records() { records_.clear(); }

 private:
  std::vector<Range> owned_;
  // The range that held the last access wholly: most accesses fall in the
  // one before them (the stack, the driver's data), so it is tried first.
  mutable size_t last_owner_ = 0;
  std::vector<Range> denied_;
  std::vector<GuardRecord> records_;
  bool armed_ = false;
  static constexpr uint32_t kNoFence = 0xFFFFFFFF;
  uint32_t video_from_ = kNoFence;  // the lower of the two fences
  uint32_t video_read_from_ = kNoFence, video_write_from_ = kNoFence;
  uint32_t video_allow_begin_ = 0, video_allow_end_ = 0;
};

}  // namespace machine
