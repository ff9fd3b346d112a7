// The platform seam of the native build: every access goes to the machine
// models of the machine the native backend has attached.
#pragma once

#include <stdint.h>

namespace machine {
struct Machine;
}

namespace hw {

namespace native {
struct Platform {
  machine::Machine* machine = nullptr;
  uint16_t code_segment = 0;      // where the host placed the image block
  uint16_t image_paragraphs = 0;  // the real image's load size
};
extern Platform platform;
}  // namespace native

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void port_out_pair(uint16_t port, uint8_t index, uint8_t data);
uint8_t window_read(uint16_t offset);
void window_write(uint16_t offset, uint8_t value);
inline void window_read_then_write(uint16_t offset, uint8_t value) {
  (void)window_read(offset);
  window_write(offset, value);
}
inline void window_fill(uint16_t offset, uint16_t count, uint8_t value) {
  for (; count != 0; --count, ++offset) window_write(offset, value);
}
// The bytes of the span from column x1 to x2 (0 <= x1 <= x2 <= 1023) of the
// row at window offset row, as the rectangles' span writer writes them: a
// partial byte latched (read, then written), whole bytes stored, or latched
// each when store is false; invert is XORed into every byte written.
inline void window_span(uint16_t row, int16_t x1, int16_t x2, uint8_t invert = 0, bool store = true) {
  uint16_t at = static_cast<uint16_t>(row + (static_cast<uint16_t>(x1) >> 3));
  uint8_t lead = static_cast<uint8_t>(0xFF >> (x1 & 7)), tail = static_cast<uint8_t>(~(0x7F >> (x2 & 7)));
  uint16_t whole = static_cast<uint16_t>((static_cast<uint16_t>(x2) >> 3) - (static_cast<uint16_t>(x1) >> 3) + 1);
  if (whole == 1) lead = static_cast<uint8_t>(lead & tail), tail = 0xFF;
  if (lead != 0xFF) {
    window_read_then_write(at, static_cast<uint8_t>(lead ^ invert));
    at = static_cast<uint16_t>(at + 1);
    --whole;
  }
  if (tail != 0xFF) --whole;
  if (store) {
    window_fill(at, whole, static_cast<uint8_t>(0xFF ^ invert));
    at = static_cast<uint16_t>(at + whole);
  } else {
    for (; whole != 0; --whole, at = static_cast<uint16_t>(at + 1)) window_read_then_write(at, 0xFF);
  }
  if (tail != 0xFF) window_read_then_write(at, static_cast<uint8_t>(tail ^ invert));
}
inline void window_write_back(uint16_t offset, uint16_t count) {
  for (; count != 0; --count, ++offset) window_write(offset, window_read(offset));
}
inline void window_to_buffer(uint16_t offset, uint16_t count, uint8_t* buffer) {
  for (; count != 0; --count, ++offset) *buffer++ = window_read(offset);
}
inline void buffer_to_window(const uint8_t* buffer, uint16_t offset, uint16_t count) {
  for (; count != 0; --count, ++offset) window_write(offset, *buffer++);
}
uint8_t far_read8(FarPtr p);
void far_write8(FarPtr p, uint8_t value);
uint16_t far_read16(FarPtr p);
void far_write16(FarPtr p, uint16_t value);
void far_fill_pairs(FarPtr p, uint16_t pairs, uint16_t first, uint16_t second);
DosResult dos_allocate(uint16_t paragraphs);
uint16_t dos_free(uint16_t segment);
DosResult dos_resize(uint16_t segment, uint16_t paragraphs);
void dos_print(const char* dollar_terminated);
VideoMode bios_get_mode();
void bios_set_mode(uint8_t mode);
void bios_select_page(uint8_t page);
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column);
uint16_t rom_read16(uint16_t offset);
uint8_t rom_read8(uint16_t offset);
uint16_t bios_vbe(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, FarPtr es_di);
void vbe_window_call(const FarPtr& function, uint16_t bx, uint16_t dx);
inline uint16_t code_segment() { return native::platform.code_segment; }

}  // namespace hw

// The argument words of the current call as they would lie on the host's
// stack, ending at the end of the array (the last word pushed lowest): the
// native backend puts them there.
extern "C" uint16_t vgw_arg_words[];

namespace hw {

namespace native {
inline constexpr uint8_t kArgWords = 9;  // the most any slot takes
}  // namespace native

// Word kIndex in push order (0 = pushed first) of a call of kWords words.
template <uint8_t kWords, uint8_t kIndex>
inline uint16_t call_word() {
  static_assert(kIndex < kWords && kWords <= native::kArgWords);
  return vgw_arg_words[native::kArgWords - 1 - kIndex];
}
template <uint8_t kWords, uint8_t kIndex>
inline int16_t call_sword() {
  return static_cast<int16_t>(call_word<kWords, kIndex>());
}
template <uint8_t kWords, uint8_t kIndex>
inline uint8_t call_byte() {
  return static_cast<uint8_t>(call_word<kWords, kIndex>());
}
// The far pointer of arguments kIndex (segment) and kIndex + 1 (offset).
template <uint8_t kWords, uint8_t kIndex>
inline FarPtr call_far() {
  return FarPtr{call_word<kWords, kIndex + 1>(), call_word<kWords, kIndex>()};
}
inline uint16_t image_paragraphs() { return native::platform.image_paragraphs; }

// ---- Bitmap text: a cell split over two byte columns, as the real image's -
inline void window_carry_cell(uint16_t offset, const uint8_t* bits, uint8_t shift, uint8_t* carry) {
  for (uint8_t i = 0; i < 8; ++i, offset = static_cast<uint16_t>(offset - 128)) {
    const uint16_t row = static_cast<uint16_t>((bits[i] << 8) >> shift);
    window_read_then_write(offset, static_cast<uint8_t>((row >> 8) | carry[i]));
    carry[i] = static_cast<uint8_t>(row);
  }
}

// ---- The runs of an x-major edge in a table of spans (as the real image's) ----
inline void far_x_runs(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                       int16_t straight, int16_t turn, int16_t entry_step) {
  int16_t start = x;
  for (;;) {
    const bool last = steps == 0;
    if (last || term > 0) {
      const FarPtr lo{entry, segment}, hi{static_cast<uint16_t>(entry + 2), segment};
      const int16_t min = static_cast<int16_t>(far_read16(lo)), max = static_cast<int16_t>(far_read16(hi));
      if (min > max) {
        far_write16(lo, static_cast<uint16_t>(start));
        far_write16(hi, static_cast<uint16_t>(x));
      } else {
        if (start < min) far_write16(lo, static_cast<uint16_t>(start));
        if (x > max) far_write16(hi, static_cast<uint16_t>(x));
      }
      if (last) return;
      entry = static_cast<uint16_t>(entry + entry_step);
      term = static_cast<int16_t>(term + turn);
      x = static_cast<int16_t>(x + 1);
      start = x;
    } else {
      term = static_cast<int16_t>(term + straight);
      x = static_cast<int16_t>(x + 1);
    }
    --steps;
  }
}

// ---- The points of a y-major edge in a table of spans (as the real image's) ----
inline void far_y_points(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                         int16_t straight, int16_t turn, int16_t step) {
  for (;;) {
    const FarPtr lo{entry, segment}, hi{static_cast<uint16_t>(entry + 2), segment};
    const int16_t min = static_cast<int16_t>(far_read16(lo));
    if (min > static_cast<int16_t>(far_read16(hi))) {
      far_write16(lo, static_cast<uint16_t>(x));
      far_write16(hi, static_cast<uint16_t>(x));
    } else if (x < min) {
      far_write16(lo, static_cast<uint16_t>(x));
    } else if (x > static_cast<int16_t>(far_read16(hi))) {
      far_write16(hi, static_cast<uint16_t>(x));
    }
    if (steps == 0) return;
    entry = static_cast<uint16_t>(entry + 4);
    --steps;
    if (term > 0) {
      term = static_cast<int16_t>(term + turn);
      x = static_cast<int16_t>(x + step);
    } else {
      term = static_cast<int16_t>(term + straight);
    }
  }
}

}  // namespace hw

// Line walks: the twins of the real image's assembly (platform/native/line_walk.hpp).
#include "line_walk.hpp"

// Span rows: the twin of the real image's assembly (platform/native/span_rows.hpp).
#include "span_rows.hpp"

// Window reads into far memory: the twin of the real image's assembly.
namespace hw {
inline uint16_t window_to_far_inverted(uint16_t offset, FarPtr to, uint16_t count) {
  for (; count != 0; --count, ++offset, ++to.offset) far_write8(to, static_cast<uint8_t>(~window_read(offset)));
  return offset;
}
}  // namespace hw

// Bitmap rows: the twin of the real image's assembly.
extern "C" void vgw_program_bank(uint8_t bank);
namespace hw {
inline void bitmap_rows(uint16_t offset, FarPtr from, uint16_t stride, uint16_t rows, uint16_t bytes,
                        uint8_t shift, bool map_bank_1) {
  for (;;) {
    FarPtr at = from;
    uint16_t to = offset;
    uint16_t pair = 0;
    for (uint16_t k = bytes; k != 0; --k, ++at.offset, ++to) {
      pair = static_cast<uint16_t>((pair << 8) | far_read8(at));
      window_read_then_write(to, static_cast<uint8_t>(pair >> shift));
    }
    if (shift != 0) window_read_then_write(to, static_cast<uint8_t>(pair << (8 - shift)));
    if (--rows == 0) return;
    from.offset = static_cast<uint16_t>(from.offset + stride);
    offset = static_cast<uint16_t>(offset + 128);
    if (offset < 128 && map_bank_1) vgw_program_bank(1), map_bank_1 = false;
  }
}
}  // namespace hw

namespace hw {

// ---- The rows of a span table painted (as the real image's) ----
inline uint16_t window_table_rows(uint16_t segment, uint16_t entry, uint16_t count, uint16_t offset,
                                  int16_t shift, uint8_t op, uint8_t ready) {
  for (uint16_t n = 0; n < count; ++n, entry = static_cast<uint16_t>(entry + 4),
                offset = static_cast<uint16_t>(offset + 128)) {
    const int16_t min = static_cast<int16_t>(far_read16(FarPtr{entry, segment}));
    const int16_t max = static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(entry + 2), segment}));
    if (min > max) continue;
    int16_t x1 = static_cast<int16_t>(min + shift), x2 = static_cast<int16_t>(max + shift);
    if (x1 > 1023 || x2 < 0) continue;
    if (x1 < 0) x1 = 0;
    if (x2 > 1023) x2 = 1023;
    if (ready == 0) return n;
    window_span(offset, x1, x2, op == 0x08 ? 0xFF : 0x00, op == 0x10 || op == 0x08);
  }
  return count;
}

}  // namespace hw

namespace hw {

// ---- A circle's points in a table of spans (as the real image's) ----
inline void far_circle_rows(const CircleRowsArgs& a) {
  uint16_t entry = a.entry;
  int16_t y = a.y;
  const uint16_t mask = a.left ? 0xFFFF : 0;
  const uint16_t x = static_cast<uint16_t>(static_cast<uint16_t>(a.x) - mask);
  uint32_t g = a.root;
  int32_t term = a.term;
  for (uint16_t rows = a.rows; rows != 0;) {
    const uint16_t point = static_cast<uint16_t>((g ^ mask) + x);
    const FarPtr lo{entry, a.segment}, hi{static_cast<uint16_t>(entry + 2), a.segment};
    const int16_t min = static_cast<int16_t>(far_read16(lo)), max = static_cast<int16_t>(far_read16(hi));
    const int16_t p = static_cast<int16_t>(point);
    if (min > max) {
      far_write16(lo, point);
      far_write16(hi, point);
    } else {
      if (p < min) far_write16(lo, point);
      if (p > max) far_write16(hi, point);
    }
    rows = static_cast<uint16_t>(rows - 1);
    if (rows == 0) return;
    term = term - 2 * int32_t{y} - 1;
    y = static_cast<int16_t>(y + 1);
    while (term < 0 && g > 1) --g, term += static_cast<int32_t>(2 * g);
    while (term >= static_cast<int32_t>(2 * g)) term -= static_cast<int32_t>(2 * g), ++g;
    entry = static_cast<uint16_t>(entry + 4);
  }
}

}  // namespace hw

// ---- An arc's table rows painted (as the real image's) ----
namespace hw {

inline void arc_span(int16_t y, int16_t a, int16_t b, uint16_t scale, int16_t xmin, int16_t org_x,
                     uint8_t& bank) {
  a = static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>((a - xmin) << 1), scale}) +
                           org_x);
  b = static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>((b - xmin) << 1), scale}) +
                           org_x);
  const uint8_t want = y >= 512 ? 1 : 0;
  if (want != bank) bank = want, vgw_program_bank(want);
  window_span(static_cast<uint16_t>(static_cast<uint16_t>(y) << 7), a, b);
}

inline bool arc_rows(const ArcRowsArgs& g) {
  const DiscView& v = g.view;
  const uint16_t n = v.scale;
  if (n <= 1 || v.table_scale != n || v.raster_op != 0x10 || v.scale_table_seg == 0) return false;
  if (v.win_xmax < v.win_xmin) return false;
  const uint16_t columns = static_cast<uint16_t>(v.win_xmax - v.win_xmin);
  if (columns > 0x7FFF - n || v.org_x < 0 || v.org_x + columns / n > 1023) return false;
  const int32_t top = v.org_y + static_cast<uint16_t>(g.low) / n;
  const int32_t bottom = v.org_y + static_cast<uint16_t>(g.high) / n;
  if (bottom > 767 || top < 0) return false;
  if (!g.any) return true;
  port_out_pair(0x3C4, 2, v.plane_mask);
  port_out_pair(0x3CE, 3, v.raster_op);
  const struct {
    uint16_t segment, entry, rows, group, divisor;
    int16_t y, xmin, xmax;
    uint16_t scale;
    int16_t org_x;
  } w{g.segment,
      static_cast<uint16_t>(g.low << 2),
      static_cast<uint16_t>(g.high - g.low + 1),
      static_cast<uint16_t>(n - static_cast<uint16_t>(g.low) % n),
      n,
      static_cast<int16_t>(top),
      v.win_xmin,
      v.win_xmax,
      v.scale_table_seg,
      v.org_x};
  uint8_t bank = g.bank;
  int16_t y = w.y, held_a = INT16_MAX, held_b = INT16_MIN;
  uint16_t entry = w.entry, group = w.group;
  for (uint16_t left = w.rows; left != 0; --left, entry = static_cast<uint16_t>(entry + 4)) {
    int16_t lo = static_cast<int16_t>(far_read16(FarPtr{entry, w.segment}));
    int16_t hi =
        static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(entry + 2), w.segment}));
    if (lo <= hi && lo <= w.xmax && hi >= w.xmin) {
      if (lo < w.xmin) lo = w.xmin;
      if (hi > w.xmax) hi = w.xmax;
      // Apart unless it overlaps or touches the span held.
      if (int32_t{lo} - 1 > held_b || int32_t{hi} + 1 < held_a) {
        if (held_a <= held_b) arc_span(y, held_a, held_b, w.scale, w.xmin, w.org_x, bank);
        held_a = lo, held_b = hi;
      } else {
        if (lo < held_a) held_a = lo;
        if (hi > held_b) held_b = hi;
      }
    }
    if (left == 1) break;
    if (--group == 0) {
      if (held_a <= held_b) arc_span(y, held_a, held_b, w.scale, w.xmin, w.org_x, bank);
      held_a = INT16_MAX, held_b = INT16_MIN;
      group = w.divisor;
      y = static_cast<int16_t>(y + 1);
    }
  }
  if (held_a <= held_b) arc_span(y, held_a, held_b, w.scale, w.xmin, w.org_x, bank);
  return true;
}

}  // namespace hw

// Disc rows: the twin of the real image's assembly (platform/native/disc_rows.hpp).
#include "disc_rows.hpp"

// Stroke walks: the twin of the real image's assembly (platform/native/stroke_walk.hpp).
#include "stroke_walk.hpp"

namespace hw {

// ---- Turned bitmaps (as the real image's) ----
inline bool turned_copy(FarPtr& bitmap, const FarPtr* areas, uint16_t rows, uint16_t bytes,
                        uint16_t last_column, uint16_t last_row, uint8_t orientation) {
  constexpr uint32_t kAreaBytes = 0x2000;
  const uint16_t stored = static_cast<uint16_t>((last_column >> 3) + 1);
  const bool quarter = orientation & 1;
  if (orientation > 7 || areas[0].segment == 0 ||
      rows != static_cast<uint16_t>((quarter ? last_column : last_row) + 1) ||
      bytes != (quarter ? static_cast<uint16_t>((last_row >> 3) + 1) : stored) ||
      uint32_t{rows} * bytes > kAreaBytes) {
    return false;
  }
  uint8_t walk = orientation;
  if (orientation & 4) {
    // The stored rows, the last first, into the second area.
    if (uint32_t{stored} * last_row > kAreaBytes - stored) return false;
    uint16_t from = static_cast<uint16_t>(bitmap.offset + stored * last_row), to = areas[1].offset;
    for (uint16_t r = static_cast<uint16_t>(last_row + 1); r != 0; --r) {
      for (uint16_t k = 0; k != stored; ++k) {
        far_write8(FarPtr{static_cast<uint16_t>(to + k), areas[1].segment},
                   far_read8(FarPtr{static_cast<uint16_t>(from + k), bitmap.segment}));
      }
      from = static_cast<uint16_t>(from - stored);
      to = static_cast<uint16_t>(to + stored);
    }
    bitmap = areas[1];
    if (orientation == 6) return true;
    walk = static_cast<uint8_t>(orientation ^ 2);
  }
  // Walk bit 0 turns a quarter, bit 1 mirrors, the two differing flip; pixel
  // (x, y) of the source sets bit start + x * x_step + y * y_step of the copy.
  const bool turn = walk & 1, mirror = walk & 2, flip = turn != mirror;
  uint16_t row_step = static_cast<uint16_t>(bytes << 3), x_step = mirror ? 0xFFFF : 1;
  uint16_t start = mirror ? (turn ? last_row : last_column) : 0;
  if (flip) {
    start = static_cast<uint16_t>(start + (rows - 1) * row_step);
    row_step = static_cast<uint16_t>(-row_step);
  }
  uint16_t y_step = row_step;
  if (turn) y_step = x_step, x_step = row_step;
  const FarPtr to = areas[0];
  for (uint16_t k = 0; k != static_cast<uint16_t>(rows * bytes); ++k) {
    far_write8(FarPtr{static_cast<uint16_t>(to.offset + k), to.segment}, 0);
  }
  uint16_t from = bitmap.offset;
  for (uint16_t y = 0;; ++y) {
    uint16_t p = start;
    uint8_t bits = 0;
    for (uint16_t x = 0;; ++x) {
      if ((x & 7) == 0) bits = far_read8(FarPtr{static_cast<uint16_t>(from + (x >> 3)), bitmap.segment});
      if (bits & 0x80) {
        const FarPtr at{static_cast<uint16_t>(to.offset + (p >> 3)), to.segment};
        far_write8(at, static_cast<uint8_t>(far_read8(at) | (0x80 >> (p & 7))));
      }
      bits = static_cast<uint8_t>(bits << 1);
      p = static_cast<uint16_t>(p + x_step);
      if (x == last_column) break;
    }
    from = static_cast<uint16_t>(from + stored);
    start = static_cast<uint16_t>(start + y_step);
    if (y == last_row) break;
  }
  bitmap = to;
  return true;
}

}  // namespace hw

namespace hw {

// ---- The VESA mode (as the real image's) ----
inline bool vesa_mode_set(uint16_t scratch, VesaWindows& out) {
  // Words a block must hold: at `offset`, the bits `mask` from `low` to `high`.
  struct Expected {
    uint8_t offset;
    uint16_t mask, low, high;
  };
  static constexpr Expected kInfo[] = {
      {0x00, 0xFFFF, 0x4556, 0x4556}, {0x02, 0xFFFF, 0x4153, 0x4153}, {0x04, 0xFFFF, 0x0102, 0xFFFF}};
  static constexpr Expected kMode[] = {
      {0x00, 0x0003, 0x0003, 0x0003}, {0x04, 0xFFFF, 1, 64},         {0x06, 0xFFFF, 64, 64},
      {0x10, 0xFFFF, 128, 128},       {0x12, 0xFFFF, 1024, 1024},    {0x14, 0xFFFF, 768, 768},
      {0x18, 0xFFFF, 0x0404, 0x0404}, {0x1B, 0x00FF, 3, 3}};
  constexpr uint16_t kDone = 0x004F, kMode104 = 0x0104;
  const FarPtr info{0, scratch}, mode{0x0200, scratch};
  const auto word_at = [](FarPtr block, uint16_t offset) {
    return far_read16(FarPtr{static_cast<uint16_t>(block.offset + offset), block.segment});
  };
  const auto holds = [&](FarPtr block, const Expected* e, uint8_t count) {
    for (; count != 0; --count, ++e) {
      const uint16_t v = static_cast<uint16_t>(word_at(block, e->offset) & e->mask);
      if (v < e->low || v > e->high) return false;
    }
    return true;
  };
  // The window (0 A, 1 B) at A000 whose attributes hold `need` (bit 0: it
  // exists); 2 when neither does.
  const auto window_with = [&](uint8_t need) {
    for (uint8_t w = 0; w != 2; ++w) {
      const uint8_t attributes = static_cast<uint8_t>(word_at(mode, static_cast<uint16_t>(2 + w)));
      if ((attributes & need) == need && word_at(mode, static_cast<uint16_t>(8 + 2 * w)) == 0xA000) {
        return w;
      }
    }
    return uint8_t{2};
  };
  if (bios_vbe(0x4F00, 0, 0, 0, info) != kDone || !holds(info, kInfo, 3)) return false;
  FarPtr list{word_at(info, 0x0E), word_at(info, 0x10)};
  for (uint8_t n = 255;; --n) {
    const uint16_t listed = far_read16(list);
    if (listed == kMode104) break;
    if (listed == 0xFFFF || n == 0) return false;
    list.offset = static_cast<uint16_t>(list.offset + 2);
  }
  if (bios_vbe(0x4F01, 0, kMode104, 0, mode) != kDone || !holds(mode, kMode, 8)) return false;
  const uint16_t granularity = word_at(mode, 4);  // 1 to 64: no division by 0
  if (64 % granularity != 0) return false;
  const uint8_t read = window_with(0x03), write = window_with(0x05);
  if (read == 2 || write == 2) return false;
  VesaWindows v;
  v.function = FarPtr{word_at(mode, 0x0C), word_at(mode, 0x0E)};
  v.step = static_cast<uint8_t>(64 / granularity);
  v.read_window = read;
  v.write_window = write;
  if (bios_vbe(0x4F02, kMode104 | 0x8000, 0, 0, FarPtr{0, 0}) != kDone) return false;
  out = v;
  return true;
}

}  // namespace hw

namespace hw {

// ---- DOS memory blocks (as the real image's) ----
inline uint16_t allocate_high(uint16_t n, uint16_t& error) {
  const DosResult probe = dos_allocate(0xFF00);
  if (probe.error == 0) {
    dos_free(probe.value);
    error = 8;
    return 0;
  }
  const DosResult filler = dos_allocate(static_cast<uint16_t>(probe.largest - 2 - n));
  if (filler.error != 0) {
    error = filler.error;
    return 0;
  }
  const DosResult block = dos_allocate(n);
  dos_free(filler.value);
  if (block.error != 0) {
    error = block.error;
    return 0;
  }
  return block.value;
}

}  // namespace hw

namespace hw {

// ---- The ScaleTable's fill (as the real image's) ----
inline void far_word_runs(uint16_t segment, uint16_t count, uint16_t run) {
  FarPtr at{0, segment};
  for (uint16_t v = 0; v != count; ++v) {
    for (uint16_t k = run; k != 0; --k) {
      far_write16(at, v);
      at.offset = static_cast<uint16_t>(at.offset + 2);
    }
  }
}

}  // namespace hw

namespace hw {

// ---- A row's span (as the real image's) ----
inline void span_shape(SpanShape& out, int16_t left, int16_t right, uint8_t function) {
  constexpr uint8_t kAnd = 0x08, kOr = 0x10;
  SpanShape s{};
  const uint16_t first = static_cast<uint16_t>(static_cast<uint16_t>(left) >> 3);
  const uint16_t last = static_cast<uint16_t>(static_cast<uint16_t>(right) >> 3);
  uint8_t lead = static_cast<uint8_t>(0xFF >> (left & 7));
  uint8_t tail = static_cast<uint8_t>(0xFF00 >> ((right & 7) + 1));
  const uint8_t invert = function == kAnd ? 0xFF : 0x00;
  s.first = first;
  s.fill = static_cast<uint8_t>(0xFF ^ invert);
  s.how = (function == kOr || function == kAnd) ? 0 : 1;
  uint16_t whole = static_cast<uint16_t>(last - first + 1);
  if (first == last) {
    lead = static_cast<uint8_t>(lead & tail);
    tail = 0xFF;
  }
  // A whole edge byte joins the run of whole bytes.
  if (lead != 0xFF) s.has_lead = true, s.lead = static_cast<uint8_t>(lead ^ invert), --whole;
  if (tail != 0xFF) s.has_tail = true, s.tail = static_cast<uint8_t>(tail ^ invert), --whole;
  s.whole = whole;
  out = s;
}

}  // namespace hw

namespace hw {

// ---- A run of dots (as the real image's) ----
inline void keep_on_screen(int16_t& start, uint16_t& count, uint16_t step, uint16_t limit) {
  uint16_t first = static_cast<uint16_t>(start);
  if (start < 0) {
    const uint16_t behind = static_cast<uint16_t>(-first);  // 1 to 32768
    const uint16_t skip = static_cast<uint16_t>((behind - 1) / step + 1);
    count = skip < count ? static_cast<uint16_t>(count - skip) : 0;
    first = static_cast<uint16_t>(skip * step - behind);  // the first dot at 0 or right of it
  }
  if (first >= limit) count = 0;
  const uint16_t fit = static_cast<uint16_t>((limit - 1 - first) / step + 1);
  if (count > fit) count = fit;
  start = static_cast<int16_t>(first);
}

}  // namespace hw

// ---- A 45-degree band's rows painted (as the real image's band_rows.S) ----

namespace hw {

inline uint16_t band_rows(BandRows& g, uint16_t count, uint8_t ready) {
  for (uint16_t n = 0; n < count; ++n) {
    const uint8_t r = static_cast<uint8_t>(g.rel);
    while (g.a > g.k0 && g.top[g.a - 1] <= r) --g.a;
    while (g.b >= g.a && g.bottom[g.b] < r) --g.b;
    if (g.b >= g.a) {
      int16_t a = g.a, b = g.b;
      const auto holds = [&](int16_t k) { return g.top[k] <= r && g.bottom[k] >= r; };
      if (g.hi_edge != 0 && b == g.k1 && holds(static_cast<int16_t>(b + 1))) ++b;
      if (g.lo_edge != 0 && a == g.k0 && holds(static_cast<int16_t>(a - 1))) --a;
      int16_t x1 = static_cast<int16_t>(g.rowcol + a), x2 = static_cast<int16_t>(g.rowcol + b);
      if (g.mirror != 0) {
        x1 = static_cast<int16_t>(g.rowcol - b);
        x2 = static_cast<int16_t>(g.rowcol - a);
      }
      if (ready == 0) return n;
      window_span(g.offset, x1, x2);
      ready = 1;
    }
    g.rel = static_cast<uint16_t>(g.rel + 1);
    g.rowcol = static_cast<int16_t>(g.rowcol + g.step);
    g.offset = static_cast<uint16_t>(g.offset + 128);
  }
  return count;
}

}  // namespace hw

// ---- A 45-degree band's lines gathered (as the real image's band_gather.S) ----

namespace hw {

namespace band_gather_detail {

inline int16_t add(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }
inline int16_t sub(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }
inline int16_t size(int16_t v) { return v < 0 ? sub(0, v) : v; }

// Rows r1 to r2 (either order) of diagonal d join its run, which they must
// touch or overlap.
inline void join(BandGather& g, int16_t d, int16_t r1, int16_t r2) {
  if (r1 > r2) {
    const int16_t t = r1;
    r1 = r2;
    r2 = t;
  }
  uint16_t i = static_cast<uint16_t>(d - g.base);
  const uint16_t t1 = static_cast<uint16_t>(r1 - g.origin), t2 = static_cast<uint16_t>(r2 - g.origin);
  if (i >= 32 || t2 > 255 || t1 > t2) {
    g.failed = 1;
    return;
  }
  if (g.rows.step < 0) i = static_cast<uint16_t>(31 - i);
  uint8_t& top = g.rows.top[i];
  uint8_t& bottom = g.rows.bottom[i];
  if (top > bottom) {
    top = static_cast<uint8_t>(t1), bottom = static_cast<uint8_t>(t2);
  } else if (t1 > bottom + 1u || t2 + 1u < top) {
    g.failed = 1;
  } else {
    if (t1 < top) top = static_cast<uint8_t>(t1);
    if (t2 > bottom) bottom = static_cast<uint8_t>(t2);
  }
}

// The pixels of the segment a-b as `line` draws it: none with an end off the
// screen; an x-major walk from the smaller x moves to the next diagonal (+1)
// after the two pixels of its (n / 2)-th row, a y-major one downwards to
// diagonal -step after its (n / 2)-th row, n its shorter side; any other
// segment fails. The walk leaves the bank of its last pixel.
inline void segment(BandGather& g, int16_t ax, int16_t ay, int16_t bx, int16_t by) {
  if (static_cast<uint16_t>(ax) > 1023 || static_cast<uint16_t>(bx) > 1023 || static_cast<uint16_t>(ay) > 767 ||
      static_cast<uint16_t>(by) > 767)
    return;
  const int16_t step = g.rows.step;
  int16_t dx = sub(bx, ax), dy = sub(by, ay);
  const bool x_major = size(dx) > size(dy);
  if (x_major ? dx < 0 : dy < 0) {
    int16_t t = ax;
    ax = bx, bx = t;
    t = ay;
    ay = by, by = t;
    dx = sub(0, dx), dy = sub(0, dy);
  }
  const int16_t along = x_major ? dx : dy, across = x_major ? dy : dx, n = size(across);
  const int16_t d = step > 0 ? sub(ax, ay) : add(ax, ay);
  g.bank = by >= 512 ? 1 : 0;
  if ((n != 0 && (across > 0 ? 1 : -1) != step) || static_cast<uint16_t>(along - n) > 1) {
    g.failed = 1;
  } else if (along == n) {
    join(g, d, ay, by);
  } else {
    const int16_t half = static_cast<int16_t>(n >> 1);
    const int16_t turn = add(ay, x_major && step < 0 ? sub(0, half) : half);
    join(g, d, ay, turn);
    join(g, x_major ? add(d, 1) : sub(d, step), x_major ? turn : add(turn, 1), by);
  }
}

}  // namespace band_gather_detail

inline uint8_t band_gather(BandGather& g) {
  using namespace band_gather_detail;
  for (uint8_t k = 0; k < 32; ++k) g.rows.top[k] = 0xFF, g.rows.bottom[k] = 0;
  g.failed = 0;
  for (uint16_t left = g.lines; left != 0; --left) {
    for (uint8_t j = 0; j < 4; ++j) {
      uint16_t k = g.index[j];
      g.index[j] = static_cast<uint16_t>(k + (j & 1 ? g.sy : g.sx));
      if (k > g.last_entry) k = g.last_entry;
      g.cur[j] = add(static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(k << 1), g.segment})),
                     j & 1 ? g.org_y : g.org_x);
    }
    const int16_t* c = g.cur;
    const int16_t* p = g.prev;
    if (left == g.lines) {
      // The diagonals run from the first line's across the band the way x
      // moves, the rows from just above it, or to just above row 255, the
      // way y moves.
      const int16_t d = g.rows.step > 0 ? sub(c[0], c[1]) : add(c[0], c[1]);
      g.base = g.sx > 0 ? sub(d, 2) : sub(d, 29);
      g.origin = g.sy > 0 ? sub(c[1] < c[3] ? c[1] : c[3], 2) : sub(c[1] < c[3] ? c[3] : c[1], 253);
      segment(g, c[0], c[1], c[2], c[3]);
    } else if (c[0] != p[0] || c[1] != p[1] || c[2] != p[2] || c[3] != p[3]) {
      segment(g, c[0], p[1], p[2], c[3]);
      segment(g, c[0], c[1], c[2], c[3]);
    }
    if (g.failed) return 0;
    if (left == g.centre) {
      if (static_cast<uint16_t>(c[0]) > 1023 || static_cast<uint16_t>(c[2]) > 1023 ||
          static_cast<uint16_t>(c[1]) > 767 || static_cast<uint16_t>(c[3]) > 767)
        return 0;
      g.centre_bank = g.bank;
    }
    for (uint8_t j = 0; j < 4; ++j) g.prev[j] = g.cur[j];
  }
  // The runs' stretch k0 to k1: the runs with rows, none between them
  // without; its end runs may lie within their neighbours' rows (edge runs);
  // in between, tops and bottoms fall or stay from position to position.
  BandRows& t = g.rows;
  int16_t k0 = 0;
  while (k0 < 32 && t.top[k0] > t.bottom[k0]) ++k0;
  if (k0 == 32) return 0;
  int16_t k1 = k0;
  for (int16_t k = static_cast<int16_t>(k0 + 1); k < 32; ++k) {
    if (t.top[k] > t.bottom[k]) continue;
    if (k != k1 + 1) return 0;
    k1 = k;
  }
  const auto within = [&t](int16_t k, int16_t n) { return t.top[k] >= t.top[n] && t.bottom[k] <= t.bottom[n]; };
  t.lo_edge = t.hi_edge = 0;
  if (k1 > k0 && within(k0, static_cast<int16_t>(k0 + 1))) t.lo_edge = 1, ++k0;
  if (k1 > k0 && within(k1, static_cast<int16_t>(k1 - 1))) t.hi_edge = 1, --k1;
  for (int16_t k = static_cast<int16_t>(k0 + 1); k <= k1; ++k)
    if (t.top[k] > t.top[k - 1] || t.bottom[k] > t.bottom[k - 1]) return 0;
  // Set for painting from the stretch's first row, position k1's top.
  t.k0 = k0;
  t.b = t.k1 = k1;
  t.a = static_cast<int16_t>(k1 + 1);
  t.rel = t.top[k1];
  t.last = add(g.origin, t.bottom[k0]);
  t.row = add(g.origin, static_cast<int16_t>(t.rel));
  t.mirror = t.step < 0;
  t.rowcol = t.step < 0 ? sub(add(g.base, 31), t.row) : add(g.base, t.row);
  return 1;
}

}  // namespace hw
