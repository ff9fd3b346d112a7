#include "coords/lines.hpp"

#include "coords/scale.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"
#include "raster/primitives.hpp"

namespace vgw {

namespace {

constexpr uint8_t kBelow = 8, kAbove = 4, kRight = 2, kLeft = 1;

// A proper window moves each endpoint at most twice, plus a move for a
// truncated quotient; more only happen for windows turned inside out or
// endpoints whose 16-bit differences wrapped, and such a line is dropped.
constexpr uint8_t kMaxClipMoves = 8;

struct Segment {
  int16_t x0, y0, x1, y1;
};

uint8_t outcode(int16_t x, int16_t y) {
  const DrawState& s = g_driver.state;
  uint8_t code = 0;
  if (y > s.win_ymax) code = kBelow;
  else if (y < s.win_ymin) code = kAbove;
  if (x > s.win_xmax) code |= kRight;
  else if (x < s.win_xmin) code |= kLeft;
  return code;
}

// Moves `a` along the line to b onto the edge `edge` of the other axis:
// a_other + (b_other - a_other) * (edge - a_axis) / (b_axis - a_axis).
bool cut(int16_t& a_axis, int16_t& a_other, int16_t b_axis, int16_t b_other, int16_t edge) {
  const int16_t span = sub16(b_axis, a_axis);
  if (span == 0) return false;
  a_other = add16(a_other, div32_16(mul32(sub16(b_other, a_other), sub16(edge, a_axis)), span));
  a_axis = edge;
  return true;
}

// Cohen-Sutherland: only P0, the outside point, moves. False when nothing remains.
// Compiled for size, without jump threading, which copies code: only lines
// that cross the window come here.
__attribute__((optimize("Os", "no-thread-jumps"))) bool clip(Segment& g) {
  const DrawState& s = g_driver.state;
  uint8_t code1 = outcode(g.x1, g.y1);
  for (uint8_t moves = 0;; ++moves) {
    uint8_t code0 = outcode(g.x0, g.y0);
    if (code0 & code1) return false;
    if ((code0 | code1) == 0) return true;
    if (moves == kMaxClipMoves) return false;
    if (code0 == 0) {
      int16_t t = g.x0; g.x0 = g.x1; g.x1 = t;
      t = g.y0; g.y0 = g.y1; g.y1 = t;
      code0 = code1;
      code1 = 0;
    }
    bool ok;
    if (code0 & kBelow) ok = cut(g.y0, g.x0, g.y1, g.x1, s.win_ymax);
    else if (code0 & kAbove) ok = cut(g.y0, g.x0, g.y1, g.x1, s.win_ymin);
    else if (code0 & kRight) ok = cut(g.x0, g.y0, g.x1, g.y1, s.win_xmax);
    else ok = cut(g.x0, g.y0, g.x1, g.y1, s.win_xmin);
    if (!ok) return false;
  }
}

// Clamps lo..hi (lo <= hi) to min..max; false when they do not meet.
bool clamp_run(int16_t& lo, int16_t& hi, int16_t min, int16_t max) {
  if (lo > max || hi < min) return false;
  if (lo < min) lo = min;
  if (hi > max) hi = max;
  return true;
}

// The direct paths of solid lines with a zero delta; the endpoints come out
// ordered, as the general clipper would leave them after mapping.
bool clip_axis_line(Segment& g, int16_t dx) {
  const DrawState& s = g_driver.state;
  if (dx == 0) {
    if (g.x0 < s.win_xmin || g.x0 > s.win_xmax) return false;
    int16_t lo = g.y0 < g.y1 ? g.y0 : g.y1, hi = g.y0 < g.y1 ? g.y1 : g.y0;
    if (!clamp_run(lo, hi, s.win_ymin, s.win_ymax)) return false;
    g.y0 = lo, g.y1 = hi, g.x1 = g.x0;
    return true;
  }
  if (g.y0 < s.win_ymin || g.y0 > s.win_ymax) return false;
  int16_t lo = g.x0 < g.x1 ? g.x0 : g.x1, hi = g.x0 < g.x1 ? g.x1 : g.x0;
  if (!clamp_run(lo, hi, s.win_xmin, s.win_xmax)) return false;
  g.x0 = lo, g.x1 = hi, g.y1 = g.y0;
  return true;
}

// Starts a relative line: P0 is the CurrentPoint, P1 the moved one, which
// becomes the CurrentPoint before any test.
Segment start_line(int16_t dx, int16_t dy) {
  DrawState& s = g_driver.state;
  const Segment g{s.cur_x, s.cur_y, add16(s.cur_x, dx), add16(s.cur_y, dy)};
  s.cur_x = g.x1;
  s.cur_y = g.y1;
  return g;
}

bool in_window(int16_t x, int16_t y) {
  const DrawState& s = g_driver.state;
  return x >= s.win_xmin && x <= s.win_xmax && y >= s.win_ymin && y <= s.win_ymax;
}

// A segment with both ends in the window is drawn as it stands: the clippers
// would pass it on unchanged, but for the order of an axis line's ends, which
// the drawing puts right below.
bool clip_line(Segment& g) {
  if (in_window(g.x0, g.y0) && in_window(g.x1, g.y1)) return true;
  return (g.x0 == g.x1 || g.y0 == g.y1) ? clip_axis_line(g, static_cast<int16_t>(g.x1 - g.x0))
                                        : clip(g);
}

// Draws a solid line from P0 = (x0, y0) to P1, the CurrentPoint, clipped to
// the window. Without partial redundancy elimination, which here only copies
// code: 86 bytes fewer and no path longer.
[[gnu::noinline, gnu::optimize("no-tree-pre")]] void draw_line(int16_t x0, int16_t y0) {
  const DrawState& s = g_driver.state;
  Segment g{x0, y0, s.cur_x, s.cur_y};
  if (!clip_line(g)) return;
  ScreenPoint a = map_point(g.x0, g.y0), b = map_point(g.x1, g.y1);
  if (a.x == b.x && a.y == b.y) {
    plot_coloured_pixel(a.x, a.y);
    return;
  }
  if ((a.x == b.x && a.y > b.y) || (a.y == b.y && a.x > b.x)) {
    const ScreenPoint t = a;
    a = b;
    b = t;
  }
  draw_segment(a.x, a.y, b.x, b.y);
}

}  // namespace

void line_rel(int16_t dx, int16_t dy) {
  DrawState& s = g_driver.state;
  const int16_t x0 = s.cur_x, y0 = s.cur_y;
  move_rel(dx, dy);
  draw_line(x0, y0);
}

// The same as move_to (x1, y1) and then line_rel (x2 - x1, y2 - y1): the
// CurrentPoint ends at (x2, y2). A line of one point is the host's commonest
// short segment and takes the short way.
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  move_to(x2, y2);
  if (x1 == x2 && y1 == y2) {
    if (!in_window(x1, y1)) return;
    const ScreenPoint a = map_point(x1, y1);
    plot_coloured_pixel(a.x, a.y);
    return;
  }
  draw_line(x1, y1);
}

[[gnu::optimize("Os")]] void dashed_line_rel(int16_t dx, int16_t dy) {
  Segment g = start_line(dx, dy);
  // The clipper passes a segment with both ends in the window on unchanged.
  if (!(in_window(g.x0, g.y0) && in_window(g.x1, g.y1)) && !clip(g)) return;
  const ScreenPoint a = map_point(g.x0, g.y0), b = map_point(g.x1, g.y1);
  if (a.x == b.x && a.y == b.y) {
    plot_coloured_pixel(a.x, a.y);
    return;
  }
  draw_dashed_segment(a.x, a.y, b.x, b.y);
}

void dashed_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  move_to(x1, y1);
  dashed_line_rel(sub16(x2, x1), sub16(y2, y1));
}

}  // namespace vgw
