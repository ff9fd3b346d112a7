#include "shapes/wide_line.hpp"

#include "areas/rectangles.hpp"
#include "coords/lines.hpp"
#include "coords/scale.hpp"
#include "raster/primitives.hpp"
#include "raster/shape_rows.hpp"
#include "shapes/magnitude.hpp"
#include "shapes/pad.hpp"
#include "shapes/row_span_table.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"

namespace vgw {

namespace {

// The corners A1, B1 (start) and A2, B2 (end) as x, y pairs: corner i is
// endpoint i / 2 plus the offset, minus it for odd i. An edge is the word
// indices of its two corners, one in each nibble.
enum : uint8_t { kA1 = 0, kB1 = 2, kA2 = 4, kB2 = 6 };
constexpr uint8_t kOutlineEdges[4] = {kA1 << 4 | kB1, kA1 << 4 | kA2, kB2 << 4 | kB1,
                                      kB2 << 4 | kA2};
constexpr uint8_t kFillEdges[4] = {kA1 << 4 | kA2, kA1 << 4 | kB1, kB1 << 4 | kB2, kA2 << 4 | kB2};

// a / b rounded half up (b > 0).
uint32_t rounded_div(uint32_t a, uint32_t b) {
  uint32_t q = a / b;
  if (2 * (a % b) >= b) ++q;
  return q;
}

// The band's length by Newton's iteration, at most 8 steps: the last value
// computed, which for lengths that oscillate is the eighth. The steps are
// 32-bit, so no quotient overflows whatever the differences.
uint32_t band_length(uint16_t adx, uint16_t ady) {
  const uint32_t sum = umul32(adx, adx) + umul32(ady, ady);
  uint32_t g = adx > ady ? adx : ady, next = g;
  for (uint8_t i = 0; i < 8; ++i) {
    if (g == 0) g = 1;
    next = (g + rounded_div(sum, g)) >> 1;
    if (next == g) break;
    g = next;
  }
  return next == 0 ? 1 : next;
}

// round(width * a / length), halved with an arithmetic shift.
int16_t half_offset(int16_t width, uint16_t a, uint32_t length) {
  return static_cast<int16_t>(
      as_signed(static_cast<uint16_t>(rounded_div(umul32(as_unsigned(width), a), length))) >> 1);
}

// floor((v - base) / scale): a world coordinate as a pixel offset from the
// window's edge, continued beyond the window on both sides.
__attribute__((noinline)) int16_t to_pixels(int16_t v, int16_t base) {
  int32_t a = int32_t{v} - base;
  const int32_t n = g_driver.state.scale;
  if (a < 0) a -= n - 1;
  return static_cast<int16_t>(a / n);
}

void line_of(const int16_t* q) {
  line(q[0], q[1], q[2], q[3]);
}

void corner_line(const int16_t* c, uint8_t edge) {
  const int16_t q[4] = {c[edge >> 4], c[(edge >> 4) + 1], c[edge & 15], c[(edge & 15) + 1]};
  line_of(q);
}

// The general fill: the four edges are walked into the RowSpanTable and each
// row is painted as one span, clamped to the screen's columns. At divisor 1
// the table holds world rows; at other divisors the corners are mapped to
// pixels first and the table holds the window's rows on the screen.
void scan_fill(int16_t* c) {
  const DrawState& s = g_driver.state;
  RowSpanTable t;
  int16_t col_shift = s.org_x, row0 = s.org_y;
  int16_t first = s.win_ymin;
  int32_t count;
  if (s.scale <= 1) {
    col_shift = sub16(col_shift, s.win_xmin);
    count = fill_row_count();
  } else {
    for (uint8_t i = 0; i < 8; ++i) c[i] = to_pixels(c[i], i & 1 ? s.win_ymin : s.win_xmin);
    int32_t bottom = int32_t{row0} + to_pixels(s.win_ymax, s.win_ymin);
    if (bottom > screen_max_y) bottom = screen_max_y;
    if (row0 < 0) row0 = 0;
    first = static_cast<int16_t>(row0 - s.org_y);
    count = bottom - row0 + 1;
  }
  if (!begin_spans(t, first, count)) return;
  for (uint8_t e : kFillEdges) walk_edge(t, c + (e >> 4), c + (e & 15));
  // The rows reached, from the first on the screen (no row lies below 767).
  ShapeRows rows;
  paint_span_rows(rows, row0, t.low, t.high, col_shift);
}

int16_t negated_sign(int16_t v) {
  return v > 0 ? -1 : v < 0 ? 1 : 0;
}

// The screen segments a diagonal fill has drawn lately, each with the bank it
// left mapped. Under OR a segment drawn again changes no pixel, and at
// divisors above 1 neighbouring lines of a band often map to the same one. A
// line with both ends in the window is drawn unclipped, so its ends mapped (in
// the order `line` draws them) say which pixels it sets, and it is drawn from
// them; such a line already drawn, with the bank it left still mapped, would
// leave everything as it is (the CurrentPoint is the band's to set). 
struct DrawnSegments {
  uint32_t a[8], b[8];  // each end's x and y as one word pair, compared at once
  uint8_t bank[8];
  uint8_t count = 0, next = 0;
  bool inside;  // the band's corners, and so every line's ends, lie in the window
};

uint32_t packed(ScreenPoint p) {
  return static_cast<uint32_t>(as_unsigned(p.x)) | static_cast<uint32_t>(as_unsigned(p.y)) << 16;
}

bool inside_window(int16_t x, int16_t y) {
  const DrawState& s = g_driver.state;
  return x >= s.win_xmin && x <= s.win_xmax && y >= s.win_ymin && y <= s.win_ymax;
}

void line_once(DrawnSegments& seen, const int16_t* q) {
  if (g_driver.state.raster_op != kRasterOr ||
      (!seen.inside && (!inside_window(q[0], q[1]) || !inside_window(q[2], q[3])))) {
    line_of(q);
    return;
  }
  // Both ends mapped as map_point maps them, the ScaleTable's checks made
  // once for the four reads.
  const DrawState& s = g_driver.state;
  int16_t m[4];
  for (uint8_t i = 0; i < 4; ++i) m[i] = sub16(q[i], i & 1 ? s.win_ymin : s.win_xmin);
  if (s.scale != 1 && s.scale_table_seg != 0 && s.table_entries != 0) {
    const uint16_t last = static_cast<uint16_t>(s.table_entries - 1);
    for (int16_t& v : m) {
      uint16_t i = as_unsigned(v);
      if (i > last) i = last;
      v = as_signed(hw::far_read16(hw::FarPtr{static_cast<uint16_t>(i << 1), s.scale_table_seg}));
    }
  }
  ScreenPoint a{add16(m[0], s.org_x), add16(m[1], s.org_y)}, b{add16(m[2], s.org_x), add16(m[3], s.org_y)};
  if ((a.x == b.x && a.y > b.y) || (a.y == b.y && a.x > b.x)) {
    const ScreenPoint t = a;
    a = b;
    b = t;
  }
  const uint32_t pa = packed(a), pb = packed(b);
  for (uint8_t i = 0; i < seen.count; ++i) {
    if (seen.a[i] == pa && seen.b[i] == pb && seen.bank[i] == g_driver.adapter.bank) return;
  }
  // Drawn as `line` draws it, unclipped.
  if (a.x == b.x && a.y == b.y)
    plot_coloured_pixel(a.x, a.y);
  else
    draw_segment(a.x, a.y, b.x, b.y);
  seen.a[seen.next] = pa;
  seen.b[seen.next] = pb;
  seen.bank[seen.next] = g_driver.adapter.bank;
  seen.next = static_cast<uint8_t>((seen.next + 1) & 7);
  if (seen.count < 8) ++seen.count;
}

// Under OR the band's pixels are the union of its lines', and at divisors
// above 1 its lines are walks within one step of 45 degrees on the screen:
// each sets at most two runs of pixels on the screen's diagonals. The band is
// gathered as one run a diagonal (hw::band_gather) and, where its runs lie
// side by side, painted a span a row (hw::band_rows). Diagonal base + i (of
// 32) is held at position i, or 31 - i where step is -1, so that the runs'
// tops fall with the position.

// The band's lines, whose ends all lie in the window, are the centre line
// moved by i (sx, sy) for i = -off to off, and the lines between neighbours
// that take the start's x and the end's y from i + 1 and the rest from i.
// Gathered in that order, each end is mapped once for the two lines that
// share it. What drawing them would leave, the bank and the colour loaded, is
// what the centre line's drawing leaves, the last of them, which must be on
// the screen. False when the band does not gather, or its runs do not lie
// side by side; nothing is drawn then.
[[gnu::noinline]] bool gather_band(const int16_t* p, int16_t u, int16_t v) {
  const int16_t sx = negated_sign(u), sy = negated_sign(v), off = static_cast<int16_t>(magnitude(u));
  const DrawState& s = g_driver.state;
  hw::BandGather g;
  // +1 when the line runs down to the right or up to the left, else -1 (the
  // product of the two signs, each negated).
  g.rows.step = static_cast<int16_t>(negated_sign(sub16(p[2], p[0])) * negated_sign(sub16(p[3], p[1])));
  g.sx = sx, g.sy = sy;
  // The ends of the line at -off as ScaleTable indexes, as map_point takes them.
  for (uint8_t j = 0; j < 4; ++j)
    g.index[j] = as_unsigned(sub16(sub16(p[j], j & 1 ? s.win_ymin : s.win_xmin), static_cast<int16_t>(off * (j & 1 ? sy : sx))));
  g.lines = static_cast<uint16_t>(2 * off + 1);
  g.centre = static_cast<uint16_t>(off + 1);
  g.segment = s.scale_table_seg;
  g.last_entry = static_cast<uint16_t>(s.table_entries - 1);
  g.org_x = s.org_x, g.org_y = s.org_y;
  if (!hw::band_gather(g)) return false;
  const uint8_t bank = g.centre_bank;
  // The rows, a bank at a time, the colour loaded and the row's bank mapped
  // where the first row written needs them.
  hw::BandRows& t = g.rows;
  bool loaded = false;
  while (t.row <= t.last) {
    const uint8_t row_bank = bank_of_row(t.row);
    const int16_t end = row_bank != 0 || t.last < kBankRows ? t.last : kBankRows - 1;
    for (;;) {
      const uint8_t ready = loaded && g_driver.adapter.bank == row_bank;
      t.offset = RowTable(t.row);
      t.row = static_cast<int16_t>(t.row + hw::band_rows(t, static_cast<uint16_t>(end - t.row + 1), ready));
      if (t.row > end) break;
      if (!loaded) apply_colour();
      loaded = true;
      select_bank(row_bank);
    }
  }
  select_bank(bank);
  return true;
}

// The band as parallel 45-degree lines: the copies of the centre line at
// offsets -(u, v) and (u, v), each with the diagonal that joins it to the next
// copy inwards (its start or its end moved by one step), stepping in to the
// centre line; off 0 runs the loop once, on the centre line. The order of the
// lines changes nothing they draw. The CurrentPoint is the caller's to set.
[[gnu::noinline]] void diagonal_fill(const int16_t* p, int16_t u, int16_t v, bool inside) {
  const int16_t sx = negated_sign(u), sy = negated_sign(v);
  DrawnSegments seen;
  seen.inside = inside;
  // Both loops stay rolled: unrolled they cost 200 bytes and save little.
  do {
#pragma GCC unroll 1
    for (int16_t k = -1; k <= 1; k = static_cast<int16_t>(k + 2)) {
      int16_t q[4];
#pragma GCC unroll 1
      for (uint8_t j = 0; j < 4; ++j) q[j] = add16(p[j], static_cast<int16_t>(k * (j & 1 ? v : u)));
      line_once(seen, q);
      const uint8_t a = k < 0 ? 2 : 0;
      q[a] = add16(q[a], static_cast<int16_t>(k * sx));
      q[3 - a] = add16(q[3 - a], static_cast<int16_t>(k * sy));
      line_once(seen, q);
    }
    u = add16(u, sx);
    v = add16(v, sy);
  } while (v != 0);
  // The centre line comes last; its segment too is often drawn already.
  line_once(seen, p);
}

// A 45-degree band with offset o and corner box lo, hi: gathered where it
// can be, else drawn line by line.
[[gnu::noinline]] void diagonal_band(const int16_t* p, const int16_t* o, const int16_t* lo, const int16_t* hi) {
  const DrawState& s = g_driver.state;
  const bool inside = inside_window(lo[0], lo[1]) && inside_window(hi[0], hi[1]);
  if (inside && s.raster_op == kRasterOr && s.scale > 1 && s.scale_table_seg != 0 && s.table_entries != 0 &&
      gather_band(p, o[0], o[1]))
    return;
  diagonal_fill(p, o[0], o[1], inside);
}

}  // namespace

void wide_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, uint8_t style) {
  const DrawState& s = g_driver.state;
  width = static_cast<int16_t>(width | 1);
  const int16_t h = static_cast<int16_t>(width >> 1);
  const int16_t p[4] = {x1, y1, x2, y2};
  const int16_t dx = sub16(x2, x1), dy = sub16(y2, y1);
  const uint16_t adx = magnitude(dx), ady = magnitude(dy);
  const bool oblique = dx != 0 && dy != 0, diagonal = oblique && adx == ady;
  int16_t o[2] = {0, h};  // horizontal, a zero-length band included
  if (oblique) {
    int16_t ox, oy;
    if (diagonal) {
      // 7071/10000 stands for 1/sqrt(2); the 5000 rounds before the halving.
      ox = oy = static_cast<int16_t>(
          static_cast<uint16_t>((umul32(as_unsigned(width), 7071) + 5000) / 10000) >> 1);
    } else {
      const uint32_t length = band_length(adx, ady);
      ox = half_offset(width, ady, length);
      oy = half_offset(width, adx, length);
    }
    // The offset points along (dy, -dx).
    o[0] = dy > 0 ? ox : sub16(0, ox);
    o[1] = dx < 0 ? oy : sub16(0, oy);
  } else if (dy != 0) {
    o[0] = sub16(0, h), o[1] = 0;
  }
  // The corners, and the box around them.
  int16_t c[8], lo[2], hi[2];
#pragma GCC unroll 1
  for (uint8_t j = 0; j < 2; ++j) {
    // Axis j of corners A1, B1, A2, B2: each end plus and minus the offset.
    const int16_t off = o[j];
    int16_t min = c[j] = add16(p[j], off), max = min;
#pragma GCC unroll 1
    for (uint8_t i = 2; i < 8; i = static_cast<uint8_t>(i + 2)) {
      const int16_t end = p[(i & 4) >> 1 | j];
      const int16_t v = c[i + j] = i & 2 ? sub16(end, off) : add16(end, off);
      if (v < min) min = v;
      if (v > max) max = v;
    }
    lo[j] = min, hi[j] = max;
  }
  // Oblique bands whose corners all lie beyond one side of the window, or of
  // the rows the fill can reach, draw nothing.
  const int32_t last_row = s.scale <= 1 ? s.win_ymin + fill_row_count() - 1 : s.win_ymax;
  if (!oblique ||
      !(lo[0] > s.win_xmax || hi[0] < s.win_xmin || lo[1] > last_row || hi[1] < s.win_ymin)) {
    if (style == 0) {
      for (uint8_t e : kOutlineEdges) corner_line(c, e);
    } else {
      if (!oblique) {
        fill_rect(lo[0], lo[1], hi[0], hi[1]);
      } else if (diagonal) {
        diagonal_band(p, o, lo, hi);
      } else {
        scan_fill(c);
      }
      if (style == 2 && h >= 2) {
        PadShape unused;
        pad_body(x1, y1, h, h, 1, unused);
        pad_body(x2, y2, h, h, 1, unused);
      }
    }
  }
  move_to(x2, y2);
}

void wide_line_rel(int16_t dx, int16_t dy, int16_t width, uint8_t style) {
  const DrawState& s = g_driver.state;
  wide_line(s.cur_x, s.cur_y, add16(s.cur_x, dx), add16(s.cur_y, dy), width, style);
}

}  // namespace vgw
