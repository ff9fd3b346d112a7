// Wide arcs: filled pieces of a ring between two rays from its centre.
#pragma once

#include <stdint.h>

namespace vgw {

void wide_arc(int16_t cx, int16_t cy, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
              int16_t radius, int16_t width);

// The integer square root by Newton's iteration from a first guess chosen by
// the value's magnitude: exact for perfect squares, never below the true root
// rounded down for values below 2^30, never 0.
uint16_t isqrt32(uint32_t v);

}  // namespace vgw
