// The rows of one filled shape: each drawn as draw_segment draws a row and
// plot_coloured_pixel a pixel, but with the colour and raster operation
// loaded once, where the first of those calls would have loaded them. Nothing
// else writes those registers while one shape paints its rows, so every
// later load would write the values they already hold.
#pragma once

#include <stdint.h>

#include "raster/adapter.hpp"

namespace vgw {

struct ShapeRows {
  bool loaded = false;
  // The screen row last drawn through row_line, from a to b.
  bool drawn = false;
  int16_t a = 0, b = 0, row = 0;
};

inline void load_colour(ShapeRows& rows) {
  if (rows.loaded) return;
  apply_colour();
  rows.loaded = true;
}

// The row's bytes as the rectangles' span writer writes them: a partial first
// and last byte get a latched write of their mask, the whole bytes between
// 0xFF, without a read under OR (their result does not depend on the
// latches), each with its latched write under XOR. Under AND the masks are
// complemented, as the span writer does for clearing.
[[gnu::always_inline]] inline void shape_row_inline(ShapeRows& rows, int16_t x1, int16_t x2, int16_t y) {
  if (!on_screen(x1, y) || !on_screen(x2, y)) return;
  load_colour(rows);
  if (x1 > x2) {
    const int16_t t = x1;
    x1 = x2;
    x2 = t;
  }
  uint16_t offset = frame_address(x1, y);
  const uint8_t function = g_driver.state.raster_op;
  const uint8_t invert = function == kRasterAnd ? 0xFF : 0x00;
  uint8_t lead = LeftEdgeMask.mask[x1 & 7], tail = RightEdgeMask.mask[x2 & 7];
  uint16_t whole = static_cast<uint16_t>((static_cast<uint16_t>(x2) >> 3) - (static_cast<uint16_t>(x1) >> 3) + 1);
  if (whole == 1) lead = static_cast<uint8_t>(lead & tail), tail = 0xFF;
  if (lead != 0xFF) {
    latched_write(offset++, static_cast<uint8_t>(lead ^ invert));
    --whole;
  }
  if (tail != 0xFF) --whole;
  if (whole != 0) {
    if (function == kRasterOr || function == kRasterAnd) {
      hw::window_fill(offset, whole, static_cast<uint8_t>(0xFF ^ invert));
      offset = static_cast<uint16_t>(offset + whole);
    } else {
      for (uint16_t n = whole; n != 0; --n) latched_write(offset++, 0xFF);
    }
  }
  if (tail != 0xFF) latched_write(offset, static_cast<uint8_t>(tail ^ invert));
}

// draw_segment (x1, y, x2, y): dropped unless both ends are on the screen.
void shape_row(ShapeRows& rows, int16_t x1, int16_t x2, int16_t y);

// plot_coloured_pixel (x, y): the colour is loaded even for a pixel off the screen.
void shape_pixel(ShapeRows& rows, int16_t x, int16_t y);

}  // namespace vgw
