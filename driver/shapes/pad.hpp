// Round pads: circles and obrounds given by their centre and half sizes,
// outlined point by point or filled.
#pragma once

#include <stdint.h>

namespace vgw {

void pad(int16_t x, int16_t y, int16_t half_width, int16_t half_height, uint8_t filled);
void pad_rel(int16_t dx, int16_t dy, int16_t half_width, int16_t half_height, uint8_t filled);

// One pad being drawn: its centre, its small radius r, how far each half
// circle is moved out along x (wide obround) or y (tall obround), and whether
// it is filled.
struct PadShape {
  int16_t x, y, r, shift_x, shift_y;
  uint8_t filled;
};

// Everything pad does but the filling of an obround, which is left to the
// caller (true): the band from (x - shift_x, y - shift_y) to (x + shift_x,
// y + shift_y), 2r + 1 wide, with round ends. A circle never returns true, so
// the round ends of bands are drawn with pad_body (x, y, h, h, 1).
bool pad_body(int16_t x, int16_t y, int16_t rx, int16_t ry, uint8_t filled, PadShape& p);

}  // namespace vgw
