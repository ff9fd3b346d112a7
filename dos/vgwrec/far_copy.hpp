// A block of far memory into the recorder's own segment, one string move.
#pragma once

#include <stdint.h>

namespace vgwrec {

// n bytes from segment:offset to `to` (in the recorder's segment, ES = DS);
// the offset must not wrap within the n bytes.
inline void copy_far(void* to, uint16_t segment, uint16_t offset, uint16_t n) {
  uint32_t di = reinterpret_cast<uintptr_t>(to) & 0xFFFF, si = offset;
  uint32_t cx = n;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w3, %%ds\n\t"
      "rep movsb (%%si), %%es:(%%di)\n\t"
      "popw %%ds"
      : "+D"(di), "+S"(si), "+c"(cx)
      : "r"(segment)
      : "memory");
}

}  // namespace vgwrec
