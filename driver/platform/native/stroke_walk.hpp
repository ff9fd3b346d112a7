// The stroke walk of the native build: the same window accesses in the same
// order and the same banks mapped as the real image's assembly
// (platform/realmode/stroke_walk.S).
#pragma once

#include <stdint.h>

extern "C" void vgw_program_bank(uint8_t bank);

namespace hw {

namespace stroke_detail {

inline int16_t add16(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }
inline int16_t abs16(int16_t v) { return v < 0 ? static_cast<int16_t>(-v) : v; }
inline uint8_t bank_of(int16_t y) { return y >= 512 ? 1 : 0; }

// `rows` rows from row `top` down, each given to `row` with its window
// offset: the top row's bank mapped unless it is, and bank 1 on crossing
// from row 511 to row 512. `row` returns the next row's offset.
template <class Row>
inline void walk_down(const StrokePen& pen, int16_t top, uint16_t rows, Row row) {
  uint16_t rest = 0;
  if (top < 512 && top + rows > 512) {
    rest = static_cast<uint16_t>(top + rows - 512);
    rows = static_cast<uint16_t>(rows - rest);
  }
  if (*pen.bank != bank_of(top)) vgw_program_bank(bank_of(top));
  uint16_t offset = static_cast<uint16_t>(static_cast<uint16_t>(top) << 7);
  for (; rows != 0; --rows) offset = row(offset);
  if (rest == 0) return;
  vgw_program_bank(1);
  for (; rest != 0; --rest) offset = row(offset);
}

// How a row's bytes are written under the pen's function: XORed with
// `invert`, and a byte then `whole` written without the read.
struct RowWrite {
  uint8_t invert, whole;
};
inline RowWrite row_write(const StrokePen& pen) {
  const bool store = pen.function == 0x10 || pen.function == 0x08;
  const uint8_t invert = pen.function == 0x08 ? 0xFF : 0x00;
  return RowWrite{invert, static_cast<uint8_t>(store ? 0xFF ^ invert : 0x00)};
}

// One byte of a row: a whole one under OR or AND written without the read.
inline void row_byte(const StrokePen& pen, uint16_t offset, uint8_t pixels) {
  const RowWrite how = row_write(pen);
  pixels = static_cast<uint8_t>(pixels ^ how.invert);
  if (pixels == how.whole) {
    window_write(offset, pixels);
  } else {
    window_read_then_write(offset, pixels);
  }
}

// One stroke from pixel (x, y) by (dx, dy) pixels, both ends on the screen.
inline void stroke_draw(const StrokePen& pen, int16_t x, int16_t y, int16_t dx, int16_t dy) {
  const int16_t to_x = add16(x, dx), to_y = add16(y, dy);
  if (dy == 0) {
    const int16_t left = x < to_x ? x : to_x, right = x < to_x ? to_x : x;
    const uint8_t lead = static_cast<uint8_t>(0xFF >> (left & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFF80 >> (right & 7));
    uint16_t offset = static_cast<uint16_t>((static_cast<uint16_t>(y) << 7) + (static_cast<uint16_t>(left) >> 3));
    uint16_t after = static_cast<uint16_t>((static_cast<uint16_t>(right) >> 3) - (static_cast<uint16_t>(left) >> 3));
    if (*pen.bank != bank_of(y)) vgw_program_bank(bank_of(y));
    uint8_t pixels = lead;
    if (after != 0) {
      row_byte(pen, offset++, lead);
      for (; after > 1; --after) row_byte(pen, offset++, 0xFF);
      pixels = 0xFF;
    }
    row_byte(pen, offset, static_cast<uint8_t>(pixels & tail));
    return;
  }
  // The rest from the top down, `step` the columns moved on the way.
  const int16_t top_x = dy < 0 ? to_x : x, top = dy < 0 ? to_y : y;
  const int16_t step = dy < 0 ? static_cast<int16_t>(-dx) : dx;
  const int16_t adx = abs16(dx), ady = abs16(dy);
  if (adx != 0 && adx != ady) {
    line_draw(top_x, top, static_cast<int16_t>(top_x + step), static_cast<int16_t>(top + ady), false, 0xFF);
    return;
  }
  // A column, or a 45-degree stroke moving a column every row.
  uint16_t column = static_cast<uint16_t>(static_cast<uint16_t>(top_x) >> 3);
  uint8_t bit = static_cast<uint8_t>(0x80 >> (top_x & 7));
  walk_down(pen, top, static_cast<uint16_t>(ady + 1), [&](uint16_t offset) {
    window_read_then_write(static_cast<uint16_t>(offset + column), bit);
    if (step > 0) {
      if (bit == 0x01) ++column;
      bit = static_cast<uint8_t>((bit >> 1) | (bit << 7));
    } else if (step < 0) {
      if (bit == 0x80) --column;
      bit = static_cast<uint8_t>((bit << 1) | (bit >> 7));
    }
    return static_cast<uint16_t>(offset + 128);
  });
}

// The pen's colour loaded, once: the map mask, then the function select value.
inline void load_colour(const StrokePen& pen, bool& loaded) {
  if (loaded) return;
  loaded = true;
  port_out_pair(0x3C4, 2, pen.planes);
  port_out_pair(0x3CE, 3, pen.function);
}

}  // namespace stroke_detail

inline StrokePen& stroke_pen() {
  static StrokePen pen;
  return pen;
}

inline void stroke_walk() {
  using namespace stroke_detail;
  const StrokePen& pen = stroke_pen();
  // A mapped pen's place, in units from the window's corner, and its pixel.
  const auto map = [&](int16_t units, int16_t org) {
    uint16_t i = static_cast<uint16_t>(units);
    if (i >= pen.entries) i = static_cast<uint16_t>(pen.entries - 1);
    return add16(static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(i << 1), pen.segment})), org);
  };
  const auto on = [](int16_t px, int16_t py) {
    return static_cast<uint16_t>(px) < 1024 && static_cast<uint16_t>(py) < 768;
  };
  const bool mapped = pen.segment != 0;
  bool loaded = false;
  int16_t wx = pen.x, wy = pen.y, x = add16(pen.x, pen.org_x), y = add16(pen.y, pen.org_y);
  if (mapped) x = map(wx, pen.org_x), y = map(wy, pen.org_y);
  FarPtr at = pen.chars;
  for (uint8_t k = pen.count; k != 0; --k, at.offset = static_cast<uint16_t>(at.offset + 1)) {
    const uint8_t c = static_cast<uint8_t>(far_read8(at) & 0x7F);
    const uint8_t* list = pen.index + (8 * c + pen.index[c - 10]);
    for (; *list != 0; ++list) {
      const uint16_t w = pen.words[*list];
      const int16_t dx = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int8_t>(w & 0xFF) >> 1) << pen.shift);
      const int16_t dy = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int8_t>(w >> 8)) << pen.shift);
      const bool draws = (w & 1) != 0;
      if (!mapped) {
        if (draws) load_colour(pen, loaded), stroke_draw(pen, x, y, dx, dy);
        x = add16(x, dx), y = add16(y, dy);
        continue;
      }
      wx = add16(wx, dx), wy = add16(wy, dy);
      const int16_t to_x = map(wx, pen.org_x), to_y = map(wy, pen.org_y);
      if (draws && on(x, y) && on(to_x, to_y)) {
        load_colour(pen, loaded);
        stroke_draw(pen, x, y, static_cast<int16_t>(to_x - x), static_cast<int16_t>(to_y - y));
      } else if (draws && to_x == x && to_y == y) {
        load_colour(pen, loaded);  // one pixel, off the screen
      }
      x = to_x, y = to_y;
    }
  }
}

}  // namespace hw
