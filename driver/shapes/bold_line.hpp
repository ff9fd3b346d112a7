// Bold lines: a line and two copies of it one pixel to either side, at the
// two finest divisors; a plain line at coarser ones.
#pragma once

#include <stdint.h>

namespace vgw {

void bold_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void bold_line_rel(int16_t dx, int16_t dy);

}  // namespace vgw
