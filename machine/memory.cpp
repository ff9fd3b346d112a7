#include "machine/memory.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace machine {

namespace {
constexpr std::size_t kPageAlign = 4096;  // Unicorn maps host memory in 4 KB pages
constexpr uint32_t kAddressMask = kMemorySize - 1;

// Sessions come and go by the thousand (the fuzzer makes one per input): the
// address space freed last is kept for the next one, which spares mapping and
// faulting in a megabyte each time.
std::atomic<uint8_t*> g_spare{nullptr};
}  // namespace

void Memory::FreeAligned::operator()(uint8_t* p) const {
  uint8_t* none = nullptr;
  if (!g_spare.compare_exchange_strong(none, p)) std::free(p);
}

Memory::Memory() {
  uint8_t* p = g_spare.exchange(nullptr);
  if (p == nullptr) p = static_cast<uint8_t*>(std::aligned_alloc(kPageAlign, kMemorySize));
  if (p == nullptr) throw std::bad_alloc();
  bytes_.reset(p);
  clear();
}

uint8_t Memory::read8(uint32_t address) const {
  return bytes_.get()[address & kAddressMask];
}

void Memory::write8(uint32_t address, uint8_t value) {
  bytes_.get()[address & kAddressMask] = value;
}

uint16_t Memory::read16(uint32_t address) const {
  return static_cast<uint16_t>(read8(address) | (read8(address + 1) << 8));
}

void Memory::write16(uint32_t address, uint16_t value) {
  write8(address, static_cast<uint8_t>(value));
  write8(address + 1, static_cast<uint8_t>(value >> 8));
}

void Memory::clear() {
  std::memset(bytes_.get(), 0, kMemorySize);
}

}  // namespace machine
