#include "shapes/wide_arc.hpp"

#include <stddef.h>

#include "coords/row_lines.hpp"
#include "raster/frame_layout.hpp"
#include "raster/shape_rows.hpp"
#include "shapes/magnitude.hpp"
#include "shapes/row_span_table.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"

namespace vgw {

namespace {

// The arc being drawn: the table its edges are walked into, with the centre
// as its origin, and the side of the vertical line through the centre it
// lies on.
struct Arc {
  RowSpanTable t;
  bool left;
};

// The coordinate a of a direction of length d, rescaled to length r and
// rounded half up, with the sign of a. For |a| <= d the quotient fits 16 bits;
// beyond that (distances the 16-bit steps cannot hold) it is cut to 16 bits
// rather than fault.
int16_t scale_to_radius(int16_t a, int16_t r, uint16_t d) {
  const uint32_t q = (2 * umul32(magnitude(a), as_unsigned(r)) / d + 1) >> 1;
  const int16_t v = static_cast<int16_t>(q);
  return a < 0 ? sub16(0, v) : v;
}

// The x of the circle of radius r at height y on the arc's side.
int16_t circle_x(const Arc& arc, int16_t y, int16_t r) {
  const uint32_t rr = umul32(as_unsigned(r), as_unsigned(r));
  const int16_t x = static_cast<int16_t>(isqrt32(rr - static_cast<uint32_t>(mul32(y, y))));
  return arc.left ? sub16(0, x) : x;
}

// The straight edge from p to q, centre-relative x, y pairs: a point for each
// step along its longer axis, the other coordinate rounded. An edge along an
// axis (the ends of most arcs lie on one) has all its points on one row or
// in one column: a flat one is taken in as one run, a steep one a point a
// row, neither needing the walk's division at every step.
void radial_edge(Arc& arc, const int16_t* p, const int16_t* q) {
  const int16_t dx = sub16(q[0], p[0]), dy = sub16(q[1], p[1]);
  const int16_t* a = p;
  const int16_t* b = q;
  if (dx < 0 || dy < 0) a = q, b = p;
  if (dx == 0 && magnitude(dy) <= 0x3FFF) {
    for (int16_t y = a[1];; ++y) {
      record_span_point(arc.t, a[0], y);
      if (y == b[1]) return;
    }
  }
  if (dy == 0 && magnitude(dx) <= 0x3FFF) {
    record_span_run(arc.t, a[0], b[0], a[1]);
    return;
  }
  walk_points(arc.t, p, q, true);
}

// The circle of radius r between two heights: one point on each row, for the
// rows the table holds (the others would be ignored). isqrt32 of a value v up
// to 32767 squared is the one g with g * g - g <= v < g * g + g (checked for
// every such v), so while |y| <= r the seam carries the root from row to row:
// v falls by 2y + 1 as y grows, and g steps down or up until v is between its
// bounds again, the term v - (g * g - g) keeping count. Rows beyond the
// radius take isqrt32 itself.
void circle_edge(Arc& arc, int16_t y_from, int16_t y_to, int16_t r) {
  if (y_from > y_to) {
    const int16_t v = y_from;
    y_from = y_to;
    y_to = v;
  }
  int32_t from = y_from, to = y_to;
  const int32_t top = int32_t{arc.t.first} - arc.t.origin_y,
                bottom = int32_t{arc.t.last} - arc.t.origin_y;
  if (from < top) from = top;
  if (to > bottom) to = bottom;
  if (from > to) return;
  if (from < -int32_t{r} || to > r) {
    for (int32_t y = from; y <= to; ++y) {
      const int16_t row = static_cast<int16_t>(y);
      record_span_point(arc.t, circle_x(arc, row, r), row);
    }
    return;
  }
  // The rows lie within the table: entries 0 to 2047.
  const int16_t low = static_cast<int16_t>(from - top), high = static_cast<int16_t>(to - top);
  if (low < arc.t.low) arc.t.low = low;
  if (high > arc.t.high) arc.t.high = high;
  const int16_t y = static_cast<int16_t>(from);
  const uint32_t v = umul32(as_unsigned(r), as_unsigned(r)) - static_cast<uint32_t>(mul32(y, y));
  const uint16_t g = isqrt32(v);
  const hw::CircleRowsArgs walk{g_driver.state.scratch.segment,
                                static_cast<uint16_t>(low << 2),
                                static_cast<uint16_t>(high - low + 1),
                                y,
                                arc.t.origin_x,
                                g,
                                static_cast<int32_t>(v - (umul32(g, g) - g)),
                                arc.left,
                                {}};
  hw::far_circle_rows(walk);
}

// At a divisor above 1 under OR, the rows low to high painted by the seam
// when every row, end and offset they reach lies on the screen and in the
// part of the ScaleTable built for the divisor: the rows' lines would then
// draw every row, and those sharing a screen row can be joined where they
// overlap or touch. False, with nothing painted, otherwise.
[[gnu::noinline]] bool joined_rows(bool any, int16_t low, int16_t high) {
  if (low > high) return false;
  hw::ArcRowsArgs rows;
  __builtin_memcpy(&rows.view, &g_driver.state, sizeof rows.view);
  rows.segment = g_driver.state.scratch.segment;
  rows.low = low;
  rows.high = high;
  rows.bank = g_driver.adapter.bank;
  rows.any = any;
  return hw::arc_rows(rows);
}

// Whether a row's entry is drawn: a point reached it and it meets the
// window's columns.
bool painted(Span e) {
  const DrawState& s = g_driver.state;
  return e.min <= e.max && e.min <= s.win_xmax && e.max >= s.win_xmin;
}

// The seam reads the drawing state's leading words as they lie.
static_assert(offsetof(DrawState, win_xmin) == offsetof(hw::DiscView, win_xmin) &&
              offsetof(DrawState, win_xmax) == offsetof(hw::DiscView, win_xmax) &&
              offsetof(DrawState, org_x) == offsetof(hw::DiscView, org_x) &&
              offsetof(DrawState, org_y) == offsetof(hw::DiscView, org_y) &&
              offsetof(DrawState, scale) == offsetof(hw::DiscView, scale) &&
              offsetof(DrawState, table_scale) == offsetof(hw::DiscView, table_scale) &&
              offsetof(DrawState, plane_mask) == offsetof(hw::DiscView, plane_mask) &&
              offsetof(DrawState, raster_op) == offsetof(hw::DiscView, raster_op) &&
              offsetof(DrawState, scale_table_seg) == offsetof(hw::DiscView, scale_table_seg) &&
              sizeof(DrawState) >= sizeof(hw::DiscView));

}  // namespace

uint16_t isqrt32(uint32_t v) {
  uint16_t g;
  if (v >> 16) {
    g = 0x8000;
  } else {
    // The low word read as a signed number: 0x8000 and above start from 2.
    const int16_t low = as_signed(static_cast<uint16_t>(v));
    g = low >= 0x4000 ? 0x80 : low >= 0x400 ? 0x20 : low >= 0x40 ? 8 : 2;
  }
  uint16_t next = g;
  for (uint8_t i = 0; i < 14; ++i) {
    // A quotient beyond 16 bits (roots of 2^30 and more, which the 16-bit
    // steps cannot reach) would fault a 16-bit division: the root stops at
    // the largest the iteration gives.
    const uint32_t q = v / g;
    if (q > 0xFFFF) return 0x7FFF;
    next = static_cast<uint16_t>(static_cast<uint16_t>(q + g + 1) >> 1);
    if (next == 0 || next >= 0x8000) next = 1;
    if (next == g) break;
    g = next;
  }
  return next;
}

void wide_arc(int16_t cx, int16_t cy, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
              int16_t radius, int16_t width) {
  const DrawState& s = g_driver.state;
  width = static_cast<int16_t>(width | 1);
  const int16_t outer = sub16(add16(radius, width), 1);
  if (radius <= 0 || outer <= 0) return;
  if (sub16(cx, outer) > s.win_xmax || add16(cx, outer) < s.win_xmin ||
      sub16(cy, outer) > s.win_ymax || add16(cy, outer) < s.win_ymin)
    return;
  const int16_t ax1 = sub16(x1, cx), ay1 = sub16(y1, cy), ax2 = sub16(x2, cx), ay2 = sub16(y2, cy);
  // The arc keeps to one side of the vertical line through the centre; ends
  // on strictly opposite sides draw nothing.
  if ((ax1 > 0 && ax2 < 0) || (ax1 < 0 && ax2 > 0)) return;
  Arc arc;
  arc.left = ax1 < 0 || ax2 < 0 || (ax1 == 0 && ax2 == 0 && ay1 > ay2);
  // World rows from win_ymin: at divisor 1 down to fill_last_row, at other
  // divisors to the window's bottom.
  const int32_t rows = s.scale <= 1 ? fill_row_count() : int32_t{s.win_ymax} - s.win_ymin + 1;
  // The corners inner1, outer1, inner2, outer2 as x, y pairs: y rescaled from
  // the end direction, x taken from the circle through the corner.
  const int16_t ends[4] = {ax1, ay1, ax2, ay2};
  const int16_t radii[2] = {radius, outer};
  int16_t c[8];
  uint16_t d = 0;
  for (uint8_t i = 0; i < 4; ++i) {
    const int16_t* e = ends + (i & 2);
    // The end's distance, once for both its corners.
    if ((i & 1) == 0)
      d = isqrt32(static_cast<uint32_t>(mul32(e[0], e[0])) +
                  static_cast<uint32_t>(mul32(e[1], e[1])));
    const int16_t r = radii[i & 1];
    const int16_t y = c[2 * i + 1] = scale_to_radius(e[1], r, d);
    c[2 * i] = circle_x(arc, y, r);
  }
  // The table holds 2048 world rows; a window with more (at divisors above 1)
  // is taken in further passes of the table, each from the row after the
  // last, as far down as the ring reaches. The first pass is from win_ymin.
  const int32_t ring_bottom = int32_t{cy} + outer;
  int16_t first = s.win_ymin;
  int32_t left = rows;
  ShapeRows painting;
  LastRow last;
  for (bool first_pass = true;; first_pass = false) {
    if (!begin_spans(arc.t, first, left)) break;
    arc.t.origin_x = cx;
    arc.t.origin_y = cy;
    radial_edge(arc, c, c + 2);
    radial_edge(arc, c + 4, c + 6);
    circle_edge(arc, c[1], c[5], radius);
    circle_edge(arc, c[3], c[7], outer);
    // Each row is drawn as `line` draws it, the colour loaded once; the
    // CurrentPoint ends at the right end of the last row drawn.
    for (int16_t k = arc.t.high; k >= arc.t.low; --k) {
      const Span e = span_entry(k);
      if (!painted(e)) continue;
      last.any = true, last.x = e.max, last.y = add16(arc.t.first, k);
      break;
    }
    // At divisor 1, with the window the screen's width from column 0 (so that
    // clipping to it is clipping to the screen) and rows from the screen's top
    // down, the seam paints the table as the rows' lines would; at other
    // divisors the seam joins the first pass's rows that share a screen row
    // where it can (the rows of later passes, which few arcs reach, are drawn
    // each by its line). At divisor 1 the rows fit one pass.
    if (s.scale == 1 && s.win_xmin == 0 && s.win_xmax == kScreenWidth - 1 && s.org_x == 0 &&
        s.org_y >= 0) {
      paint_span_rows(painting, s.org_y, arc.t.low, arc.t.high, 0);
    } else if (!first_pass || !joined_rows(last.any, arc.t.low, arc.t.high)) {
      for (int16_t k = arc.t.low; k <= arc.t.high; ++k) {
        const Span e = span_entry(k);
        if (painted(e)) row_line(painting, e.min, e.max, add16(arc.t.first, k));
      }
    }
    left -= arc.t.count;
    if (left <= 0 || arc.t.last >= ring_bottom) break;
    first = add16(arc.t.last, 1);
  }
  if (last.any) move_to(last.x, last.y);
}

}  // namespace vgw
