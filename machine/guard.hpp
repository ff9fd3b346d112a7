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

class Guard {
 public:
  struct Range {
    uint32_t begin;  // linear, inclusive
    uint32_t end;    // linear, exclusive
    std::string label;
  };

  // Ownership: the image, host buffers handed to the driver. The DOS blocks the
  // driver holds are added and removed by the DOS model (own/disown by label).
  void own(uint32_t begin, uint32_t end, std::string label);
  void disown(const std::string& label);
  bool owns(uint32_t address, uint32_t size) const;
  const std::vector<Range>& owned() const { return owned_; }

  // Only writes made while armed (during a driver call) are checked.
  void arm(bool on) { armed_ = on; }
  bool armed() const { return armed_; }

  void check_write(uint32_t address, uint32_t size);  // records if not owned
  // The native build's far reads are checked too (the emulated backend does
  // not hook reads): the driver reads only what it owns or was handed.
  void check_read(uint32_t address, uint32_t size);
  void record(uint32_t address, uint32_t size, std::string what);

  const std::vector<GuardRecord>& records() const { return records_; }
  void clear_records() { records_.clear(); }

 private:
  std::vector<Range> owned_;
  std::vector<GuardRecord> records_;
  bool armed_ = false;
};

}  // namespace machine
