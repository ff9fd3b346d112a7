/*
 * Follows DOS's memory-control blocks from the first to the 'Z' block, adding up free paragraphs
 * and stopping at the first block that fails a check.
 */
#include "dos/memory_check.hpp"

#include "dos/dos_api.hpp"

namespace dos {

namespace {
constexpr uint16_t kMaxBlocks = 4096;
// The chain may run on into upper memory, but never past the first megabyte.
constexpr uint32_t kMemoryEnd = 0x10000;
}  // namespace

ChainReport walk_chain() {
  ChainReport r;
  uint16_t mcb = first_mcb();
  for (uint16_t n = 0; n < kMaxBlocks; ++n) {
    const uint8_t signature = peek8(mcb, 0);
    const uint16_t owner = peek16(mcb, 1), size = peek16(mcb, 3);
    // A one-paragraph header precedes the block: a header at 0x1000 with size 0x20 puts the next
    // at 0x1021.
    const uint32_t end = static_cast<uint32_t>(mcb) + 1 + size;
    if ((signature != 'M' && signature != 'Z') || end > kMemoryEnd) {
      r.bad_mcb = mcb;
      return r;
    }
    ++r.blocks;
    // Owner 0 marks a free block.
    if (owner == 0) r.free_total += size;
    if (signature == 'Z') {
      r.intact = true;
      r.end = static_cast<uint16_t>(end);
      return r;
    }
    mcb = static_cast<uint16_t>(end);
  }
  r.bad_mcb = mcb;
  return r;
}

FreeMemory measure_free() {
  FreeMemory f;
  f.largest = largest_free();
  f.total = walk_chain().free_total;
  return f;
}

}  // namespace dos
