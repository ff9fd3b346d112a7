#include "raster/primitives.hpp"

#include "raster/adapter.hpp"

namespace vgw {

namespace {

int16_t abs16(int16_t v) { return v < 0 ? static_cast<int16_t>(-v) : v; }

// Moves one pixel right (step > 0) or left within a row: the bit rotates and
// the offset follows when the bit leaves its byte.
inline void step_x(uint16_t& offset, uint8_t& bit, int16_t step) {
  if (step > 0) {
    bit = static_cast<uint8_t>(bit >> 1);
    if (bit == 0) bit = 0x80, ++offset;
  } else {
    bit = static_cast<uint8_t>(bit << 1);
    if (bit == 0) bit = 0x01, --offset;
  }
}

// One pixel of a Bresenham walk: the pixel's bit, ANDed in the dashed form
// with the pattern of the dash phase, which then advances.
template <bool kDashed>
inline void walk_pixel(uint16_t offset, uint8_t bit, uint8_t& phase) {
  if (kDashed) {
    latched_write(offset, static_cast<uint8_t>(bit & DashPattern[phase]));
    phase = static_cast<uint8_t>((phase + 1) & 3);
  } else {
    latched_write(offset, bit);
  }
}

// Bresenham with x the major axis: one pixel per column from the endpoint with
// the smaller x. The row steps up or down by 128 bytes; the bank changes only
// on the step between rows 511 and 512.
template <bool kDashed>
void x_major(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const bool down = y1 <= y2;
  const int16_t ystep = down ? 1 : -1;
  const uint16_t row_step = down ? kRowBytes : static_cast<uint16_t>(-kRowBytes);
  const int16_t bank_row = down ? kBankRows : kBankRows - 1;  // the first row past the crossing
  const uint8_t new_bank = down ? 1 : 0;
  const int16_t adx = static_cast<int16_t>(x2 - x1);
  const int16_t ady = abs16(static_cast<int16_t>(y2 - y1));
  const int16_t straight = static_cast<int16_t>(2 * ady);
  const int16_t diagonal = static_cast<int16_t>(2 * ady - 2 * adx);
  int16_t d = static_cast<int16_t>(straight - adx);
  invalidate_bank();
  int16_t y = y1;
  uint16_t offset = frame_address(x1, y);
  uint8_t bit = PixelBit.mask[x1 & 7];
  uint8_t phase = 0;
  uint16_t pixels = static_cast<uint16_t>(adx + 1);
  for (;;) {
    walk_pixel<kDashed>(offset, bit, phase);
    if (--pixels == 0) break;
    step_x(offset, bit, 1);
    if (d > 0) {
      d = static_cast<int16_t>(d + diagonal);
      y = static_cast<int16_t>(y + ystep);
      // Rows 511 and 512 are 128 bytes apart across the wrap; only the bank changes.
      offset = static_cast<uint16_t>(offset + row_step);
      if (y == bank_row) select_bank(new_bank);
    } else {
      d = static_cast<int16_t>(d + straight);
    }
  }
}

// Bresenham with y the major axis: one pixel per row, downwards from the
// endpoint with the smaller y; x moves by kXStep when the decision term says so.
template <bool kDashed, int kXStep>
void y_major_walk(int16_t x1, int16_t y1, int16_t adx, int16_t ady) {
  const int16_t straight = static_cast<int16_t>(2 * adx);
  const int16_t diagonal = static_cast<int16_t>(2 * adx - 2 * ady);
  int16_t d = static_cast<int16_t>(straight - ady);
  invalidate_bank();
  uint16_t offset = frame_address(x1, y1);
  uint8_t bit = PixelBit.mask[x1 & 7];
  uint8_t phase = 0;
  walk_rows_down(y1, static_cast<uint16_t>(ady + 1), [&] {
    walk_pixel<kDashed>(offset, bit, phase);
    offset = static_cast<uint16_t>(offset + kRowBytes);
    if (d > 0) {
      d = static_cast<int16_t>(d + diagonal);
      step_x(offset, bit, kXStep);
    } else {
      d = static_cast<int16_t>(d + straight);
    }
  });
}

template <bool kDashed>
void y_major(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (y1 > y2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const int16_t ady = static_cast<int16_t>(y2 - y1);
  if (x1 <= x2) y_major_walk<kDashed, 1>(x1, y1, static_cast<int16_t>(x2 - x1), ady);
  else y_major_walk<kDashed, -1>(x1, y1, static_cast<int16_t>(x1 - x2), ady);
}

// 45-degree segments: the offset steps a row and a pixel at a time.
void diagonal(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (y1 > y2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const int16_t xstep = x1 <= x2 ? 1 : -1;
  uint16_t offset = frame_address(x1, y1);
  uint8_t bit = PixelBit.mask[x1 & 7];
  walk_rows_down(y1, static_cast<uint16_t>(y2 - y1 + 1), [&] {
    latched_write(offset, bit);
    offset = static_cast<uint16_t>(offset + kRowBytes);
    step_x(offset, bit, xstep);
  });
}

}  // namespace

void vertical_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask) {
  uint16_t offset = frame_address(x, y1);
  walk_rows_down(y1, static_cast<uint16_t>(y2 - y1 + 1), [&] {
    latched_write(offset, mask);
    offset = static_cast<uint16_t>(offset + kRowBytes);
  });
}

namespace {

bool segment_on_screen(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return on_screen(x1, y1) && on_screen(x2, y2);
}

}  // namespace

void begin_plot() { apply_colour(); }

void plot_pixel(int16_t x, int16_t y) {
  if (!on_screen(x, y)) return;
  latched_write(frame_address(x, y), PixelBit.mask[x & 7]);
}

void plot_coloured_pixel(int16_t x, int16_t y) {
  apply_colour();
  plot_pixel(x, y);
}

void draw_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Off-screen endpoints never reach video memory: such a segment is dropped.
  if (!segment_on_screen(x1, y1, x2, y2)) return;
  apply_colour();
  if (y1 == y2) {
    if (x1 > x2) {
      const int16_t t = x1; x1 = x2; x2 = t;
    }
    (void)frame_address(x1, y1);
    write_span(RowTable(y1), x1, x2, g_driver.state.raster_op);
    return;
  }
  if (x1 == x2) {
    if (y1 > y2) {
      const int16_t t = y1; y1 = y2; y2 = t;
    }
    vertical_run(x1, y1, y2, PixelBit.mask[x1 & 7]);
    return;
  }
  const int16_t adx = abs16(static_cast<int16_t>(x2 - x1));
  const int16_t ady = abs16(static_cast<int16_t>(y2 - y1));
  if (adx > ady) x_major<false>(x1, y1, x2, y2);
  else if (adx < ady) y_major<false>(x1, y1, x2, y2);
  else diagonal(x1, y1, x2, y2);
}

void draw_dashed_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!segment_on_screen(x1, y1, x2, y2)) return;
  apply_colour();
  const int16_t adx = abs16(static_cast<int16_t>(x2 - x1));
  const int16_t ady = abs16(static_cast<int16_t>(y2 - y1));
  if (adx >= ady) x_major<true>(x1, y1, x2, y2);
  else y_major<true>(x1, y1, x2, y2);
}

}  // namespace vgw
