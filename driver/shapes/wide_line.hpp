// Traces: straight bands of a given width between two world points, outlined
// or filled, with flat or round ends.
#pragma once

#include <stdint.h>

namespace vgw {

// style 0 draws the outline, 2 fills with round ends, anything else fills
// with flat ends. The CurrentPoint ends at (x2, y2) on every path.
void wide_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, uint8_t style);
void wide_line_rel(int16_t dx, int16_t dy, int16_t width, uint8_t style);

}  // namespace vgw
