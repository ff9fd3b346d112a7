// The line walk of the native build: the same walk, the same window
// accesses in the same order and the same banks mapped as the real image's
// assembly (platform/realmode/line_walk.S).
#pragma once

#include <stdint.h>

extern "C" void vgw_program_bank(uint8_t bank);

namespace hw {

inline void line_draw(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool dashed, uint8_t bank) {
  const auto add = [](int16_t a, int16_t b) { return static_cast<int16_t>(a + b); };
  const auto abs16 = [](int16_t v) { return v < 0 ? static_cast<int16_t>(-v) : v; };
  const auto window_offset = [](int16_t x, int16_t y) {
    return static_cast<uint16_t>((static_cast<uint16_t>(y) << 7) + (static_cast<uint16_t>(x) >> 3));
  };
  const int16_t adx = abs16(static_cast<int16_t>(x2 - x1));
  const int16_t ady = abs16(static_cast<int16_t>(y2 - y1));
  const bool x_major = adx > ady || (dashed && adx == ady);
  if (x_major ? x1 > x2 : y1 > y2) {
    int16_t t = x1; x1 = x2; x2 = t;
    t = y1; y1 = y2; y2 = t;
  }
  // x major: the term less one less `straight`, a run ending where it is not
  // negative; y major: x moves with the row where the term is positive.
  int16_t term, straight, turn;
  uint16_t rows, row_step = 0;
  uint8_t dash = 0xFF, pattern = 0xCC;
  bool right = true;
  if (x_major) {
    term = static_cast<int16_t>(-adx - 1);
    turn = static_cast<int16_t>(-2 * adx);
    straight = static_cast<int16_t>(2 * ady);
    row_step = y1 <= y2 ? 128 : static_cast<uint16_t>(-128);
    if (dashed) dash = static_cast<uint8_t>(0xCCCC >> (x1 & 3));
    rows = static_cast<uint16_t>(ady);
  } else {
    straight = static_cast<int16_t>(2 * adx);
    term = static_cast<int16_t>(2 * adx - ady);
    turn = static_cast<int16_t>(2 * adx - 2 * ady);
    right = x1 <= x2;
    rows = static_cast<uint16_t>(ady + 1);
  }
  uint16_t offset = window_offset(x1, y1);
  const uint16_t end = window_offset(x2, y2);
  const uint8_t end_mask = static_cast<uint8_t>(0xFF80 >> (x2 & 7));
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x1 & 7)), gathered = 0;
  const uint8_t first = y1 >= 512 ? 1 : 0, last = y2 >= 512 ? 1 : 0;
  // The rows before the walk crosses into the other bank, and after.
  uint16_t part = rows;
  if (first != last) part = static_cast<uint16_t>(first ? y1 - 511 : 512 - y1);
  // A solid 45-degree segment keeps the bank mapped if it is the first's.
  if (dashed || adx != ady || bank != first) vgw_program_bank(first);
  const auto flush = [&] {
    gathered = static_cast<uint8_t>(gathered & dash);
    if (gathered != 0) window_read_then_write(offset, gathered);
    gathered = 0;
  };
  const auto walk = [&](uint16_t n) {
    if (x_major) {
      while (n != 0) {
        gathered = static_cast<uint8_t>(gathered | bit);
        const bool byte_done = (bit & 1) != 0;
        bit = static_cast<uint8_t>((bit >> 1) | (bit << 7));
        if (byte_done) {
          flush();
          offset = static_cast<uint16_t>(offset + 1);
        }
        term = add(term, straight);
        if (term < 0) continue;
        flush();
        term = add(term, turn);
        offset = static_cast<uint16_t>(offset + row_step);
        --n;
      }
      return;
    }
    for (; n != 0; --n) {
      const bool draw = !dashed || (pattern & 0x80) != 0;
      pattern = static_cast<uint8_t>((pattern << 1) | (pattern >> 7));
      if (draw) window_read_then_write(offset, bit);
      offset = static_cast<uint16_t>(offset + 128);
      if (term > 0) {
        term = add(term, turn);
        const bool carry = (bit & (right ? 0x01 : 0x80)) != 0;
        bit = right ? static_cast<uint8_t>((bit >> 1) | (bit << 7)) : static_cast<uint8_t>((bit << 1) | (bit >> 7));
        if (carry) offset = static_cast<uint16_t>(right ? offset + 1 : offset - 1);
      } else {
        term = add(term, straight);
      }
    }
  };
  walk(part);
  if (part != rows || first != last) {
    vgw_program_bank(last);
    walk(static_cast<uint16_t>(rows - part));
  }
  if (!x_major) return;
  // The last run: from the current pixel to the byte at `end`.
  uint8_t mask = static_cast<uint8_t>((bit << 1) - 1);
  if (offset != end) {
    mask = static_cast<uint8_t>(mask & dash);
    if (mask != 0) window_read_then_write(offset, mask);
    for (++offset; offset != end; ++offset) window_read_then_write(offset, dash);
    mask = 0xFF;
  }
  mask = static_cast<uint8_t>(mask & end_mask & dash);
  if (mask != 0) window_read_then_write(offset, mask);
}

}  // namespace hw
