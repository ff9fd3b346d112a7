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

  // Only writes made while armed (during a driver call) are checked.
  void arm(bool on) { armed_ = on; }
  bool armed() const { return armed_; }

  void check_write(uint32_t address, uint32_t size);  // records if not owned
  // The native build's far reads are checked too (the emulated backend does
  // not hook reads): the driver reads only what it owns or was handed.
  void check_read(uint32_t address, uint32_t size);
  void record(uint32_t address, uint32_t size, std::string what);

  // Video memory from plane address `from` to the end of the planes is out of
  // bounds for the driver, except [allow_begin, allow_end): the VGA model
  // reports each window access that lands there while armed. The fuzzer
  // protects the off-screen area this way, opening for each call only the part
  // the operation keeps there. Off (from = end of the planes) by default.
  void protect_video(uint32_t from, uint32_t allow_begin = 0, uint32_t allow_end = 0);
  bool video_protected(uint32_t plane_address) const { return plane_address >= video_from_; }
  void check_video(uint32_t plane_address, bool write);

  const std::vector<GuardRecord>& records() const { return records_; }
  void clear_records() { records_.clear(); }

 private:
  std::vector<Range> owned_;
  std::vector<GuardRecord> records_;
  bool armed_ = false;
  uint32_t video_from_ = 0xFFFFFFFF;
  uint32_t video_allow_begin_ = 0, video_allow_end_ = 0;
};

}  // namespace machine
