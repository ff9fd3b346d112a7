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

// One row's run of an x-major line, columns xs to xe (xs <= xe) at the row's
// offset `row`: each byte it touches gets one latched write of the run's
// pixels in it, ANDed in a dashed line with the dash mask; a byte with no
// pixel left after the mask is not written.
template <bool kDashed>
inline void write_run(uint16_t row, uint16_t xs, uint16_t xe, uint8_t dash) {
  const auto put = [dash](uint16_t at, uint8_t m) {
    if (kDashed) {
      m = static_cast<uint8_t>(m & dash);
      if (m == 0) return;
    }
    latched_write(at, m);
  };
  uint8_t mask = LeftEdgeMask.mask[xs & 7];
  uint16_t offset = static_cast<uint16_t>(row + (xs >> 3));
  uint16_t bytes = static_cast<uint16_t>((xe >> 3) - (xs >> 3));
  if (bytes != 0) {
    put(offset, mask);
    while (--bytes != 0) put(++offset, 0xFF);
    ++offset;
    mask = 0xFF;
  }
  put(offset, static_cast<uint8_t>(mask & RightEdgeMask.mask[xe & 7]));
}

// The rows an x-major walk from row y1 to row y2 (ady rows, downwards when
// `down`) steps through before it crosses between rows 511 and 512; all ady
// when it does not cross, which the result then says.
inline bool rows_before_crossing(int16_t y1, int16_t y2, bool down, uint16_t ady, uint16_t& part) {
  part = ady;
  if (!(down ? y1 < kBankRows && y2 >= kBankRows : y1 >= kBankRows && y2 < kBankRows)) return false;
  part = static_cast<uint16_t>(down ? kBankRows - y1 : y1 - (kBankRows - 1));
  return true;
}

// Bresenham with x the major axis, from the endpoint with the smaller x, walked
// as the runs of pixels that share a row: while the decision term is 0 or
// less the walk goes straight on along the row; when it is positive the run
// ends and the next pixel is one row further. A line of ady rows has exactly
// ady diagonal steps, so the last run ends at the line's end. Each run is
// written as a span, one latched write per byte: each pixel of a line is
// distinct, so under OR and XOR alike the bytes come out as pixel by pixel.
// A dashed line ANDs each byte with the pattern, which repeats every four
// columns from the start. Rows step by 128 bytes, across the wrap between
// rows 511 and 512 too, where the bank changes once.
template <bool kDashed>
void x_major(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const bool down = y1 <= y2;
  const uint16_t row_step = down ? kRowBytes : static_cast<uint16_t>(-kRowBytes);
  const uint16_t ady = static_cast<uint16_t>(abs16(static_cast<int16_t>(y2 - y1)));
  // The decision term less one, so that "d > 0" is a sign test the addition
  // itself answers; it and its steps stay within +-4096 for on-screen ends.
  const int32_t straight = 2 * int32_t{ady};
  const int32_t diagonal = straight - 2 * int32_t{static_cast<int16_t>(x2 - x1)};
  int32_t d = straight - (x2 - x1) - 1;
  // The runs before the walk crosses between rows 511 and 512, if it does.
  uint16_t part;
  bool crossing = rows_before_crossing(y1, y2, down, ady, part);
  // Columns x1, x1 + 1, x1 + 4, x1 + 5 ... draw: 0xCC turned right by x1 AND 3.
  const uint8_t dash = static_cast<uint8_t>(0xCCCC >> (x1 & 3));
  invalidate_bank();
  (void)frame_address(x1, y1);
  uint16_t row = RowTable(y1);
  uint16_t x = static_cast<uint16_t>(x1);
  const uint16_t after_crossing = static_cast<uint16_t>(ady - part);
  for (;;) {
    for (uint16_t n = part; n != 0; --n) {
      const uint16_t start = x;
      for (; d < 0; d += straight) ++x;
      d += diagonal;
      write_run<kDashed>(row, start, x, dash);
      ++x;
      row = static_cast<uint16_t>(row + row_step);
    }
    if (!crossing) break;
    crossing = false;
    select_bank(down ? 1 : 0);
    part = after_crossing;
  }
  write_run<kDashed>(row, x, static_cast<uint16_t>(x2), dash);
}

// The solid x-major line: the same walk, pixel by pixel in the seam
// (hw::window_x_runs), which writes each byte of a run once as it completes.
// The term it keeps is the decision term less `straight`, so that adding
// `straight` gives the term to test, and a diagonal step adds the rest of
// `diagonal`. The last run, on the end row, is written as a span.
void x_major_solid(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const bool down = y1 <= y2;
  const uint16_t row_step = down ? kRowBytes : static_cast<uint16_t>(-kRowBytes);
  const uint16_t ady = static_cast<uint16_t>(abs16(static_cast<int16_t>(y2 - y1)));
  const int16_t adx = static_cast<int16_t>(x2 - x1);
  const int16_t straight = static_cast<int16_t>(2 * ady);
  const int16_t turn = static_cast<int16_t>(-2 * adx);
  int16_t term = static_cast<int16_t>(-adx - 1);
  uint16_t part;
  bool crossing = rows_before_crossing(y1, y2, down, ady, part);
  invalidate_bank();
  uint16_t offset = frame_address(x1, y1);
  uint16_t bits = static_cast<uint16_t>(PixelBit.mask[x1 & 7] << 8);
  const uint16_t after_crossing = static_cast<uint16_t>(ady - part);
  for (;;) {
    if (part != 0) hw::window_x_runs(offset, bits, term, straight, turn, row_step, part);
    if (!crossing) break;
    crossing = false;
    select_bank(down ? 1 : 0);
    part = after_crossing;
  }
  const uint16_t row = RowTable(y2);
  const uint16_t x = static_cast<uint16_t>((static_cast<uint16_t>(offset - row) << 3) |
                                           (7 - __builtin_ctz(bits >> 8)));
  write_run<false>(row, x, static_cast<uint16_t>(x2), 0);
}

// Bresenham with y the major axis: one pixel per row, downwards from the
// endpoint with the smaller y. When the decision term says so x moves by one
// towards the other end: the pixel's bit turns right by `turn` (1 for x + 1,
// 7 for x - 1), and when it comes round to `wrap` the offset moves by `step`
// into the next byte.
template <bool kDashed>
void y_major(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (y1 > y2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  const bool right = x1 <= x2;
  const int16_t adx = right ? static_cast<int16_t>(x2 - x1) : static_cast<int16_t>(x1 - x2);
  const int16_t ady = static_cast<int16_t>(y2 - y1);
  const uint8_t turn = right ? 1 : 7;
  const uint8_t wrap = right ? 0x80 : 0x01;
  const uint16_t step = right ? 1 : static_cast<uint16_t>(-1);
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
      bit = static_cast<uint8_t>((bit >> turn) | (bit << (8 - turn)));
      if (bit == wrap) offset = static_cast<uint16_t>(offset + step);
    } else {
      d = static_cast<int16_t>(d + straight);
    }
  });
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
  if (adx > ady) x_major_solid(x1, y1, x2, y2);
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
