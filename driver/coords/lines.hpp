// Solid and dashed lines in world units, clipped to the window and mapped.
#pragma once

#include <stdint.h>

namespace vgw {

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void line_rel(int16_t dx, int16_t dy);
void dashed_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void dashed_line_rel(int16_t dx, int16_t dy);

}  // namespace vgw
