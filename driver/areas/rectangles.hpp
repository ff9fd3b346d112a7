// Clearing, filling and inverting axis-parallel rectangles given in world units.
#pragma once

#include <stdint.h>

namespace vgw {

void clear_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void invert_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace vgw
