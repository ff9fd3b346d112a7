// The 1 MB real-mode address space, one buffer that both backends share (the
// emulated backend maps it into Unicorn with uc_mem_map_ptr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace machine {

inline constexpr uint32_t kMemorySize = 0x100000;
inline constexpr uint16_t kWindowSegment = 0xA000;
inline constexpr uint16_t kRomSegment = 0xC000;

// Linear address of segment:offset, wrapped to 1 MB as an 8086 without A20 would.
constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

class Memory {
 public:
  Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t* data() { return bytes_.get(); }  // 4 KB aligned, kMemorySize bytes
  const uint8_t* data() const { return bytes_.get(); }

  uint8_t read8(uint32_t address) const;
  void write8(uint32_t address, uint8_t value);
  uint16_t read16(uint32_t address) const;  // little-endian
  void write16(uint32_t address, uint16_t value);
  void clear();

 private:
  struct FreeAligned {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeAligned> bytes_;
};

}  // namespace machine
