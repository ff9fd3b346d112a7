// Round pads: circles and obrounds given by their centre and half sizes,
// outlined point by point or filled.
#pragma once

#include <stdint.h>

namespace vgw {

void pad(int16_t x, int16_t y, int16_t half_width, int16_t half_height, uint8_t filled);
void pad_rel(int16_t dx, int16_t dy, int16_t half_width, int16_t half_height, uint8_t filled);

// The band that fills an obround: wide_line (x1, y1, x2, y2, width, 2).
struct ObroundBand {
  int16_t x1, y1, x2, y2, width;
};

// Everything pad does but the filling of an obround: that is returned as a
// band for the caller to draw (true). A circle never returns one, so the
// round ends of bands are drawn with pad_body (x, y, h, h, 1).
bool pad_body(int16_t x, int16_t y, int16_t rx, int16_t ry, uint8_t filled, ObroundBand& band);

}  // namespace vgw
