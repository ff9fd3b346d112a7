#include "shapes/pad.hpp"

#include <stddef.h>

#include "coords/lines.hpp"
#include "coords/scale.hpp"
#include "raster/primitives.hpp"
#include "shapes/wide_line.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"

namespace vgw {

namespace {

// The eight symmetric points of a midpoint step, in plotting order: bit 0
// exchanges a and b, bit 1 negates x, bit 2 negates y.
constexpr uint8_t kOctants[8] = {0, 1, 5, 7, 3, 4, 6, 2};

void plot_octants(const PadShape& p, int16_t a, int16_t b) {
  for (uint8_t f : kOctants) {
    int16_t px = add16(f & 1 ? b : a, p.shift_x), py = add16(f & 1 ? a : b, p.shift_y);
    if (f & 2) px = sub16(0, px);
    if (f & 4) py = sub16(0, py);
    plot_world_point(px, py);
  }
}

// The outline's midpoint circle of radius r: the octant points of each step.
// The decision d = 1 - r grows by E = 2u + 3 while it is negative, else by
// SE = 2(u - v) + 5 as v steps (16-bit sums, as the running increments make them).
void outline_circle(const PadShape& p) {
  int16_t u = 0, v = p.r, d = sub16(1, p.r);
  do {
    plot_octants(p, u, v);
    if (d < 0) {
      d = add16(d, add16(add16(u, u), 3));
    } else {
      const int16_t w = sub16(u, v);
      d = add16(d, add16(add16(w, w), 5));
      v = sub16(v, 1);
    }
    u = add16(u, 1);
  } while (u < v);
  if (u == v) plot_octants(p, u, v);
}

// The seam reads the drawing state's leading words as they lie.
static_assert(offsetof(DrawState, win_xmin) == offsetof(hw::DiscView, win_xmin) &&
              offsetof(DrawState, win_ymax) == offsetof(hw::DiscView, win_ymax) &&
              offsetof(DrawState, org_x) == offsetof(hw::DiscView, org_x) &&
              offsetof(DrawState, org_y) == offsetof(hw::DiscView, org_y) &&
              offsetof(DrawState, scale) == offsetof(hw::DiscView, scale) &&
              offsetof(DrawState, plane_mask) == offsetof(hw::DiscView, plane_mask) &&
              offsetof(DrawState, raster_op) == offsetof(hw::DiscView, raster_op) &&
              offsetof(DrawState, scale_table_seg) == offsetof(hw::DiscView, scale_table_seg) &&
              offsetof(DrawState, table_entries) == offsetof(hw::DiscView, table_entries) &&
              sizeof(DrawState) >= sizeof(hw::DiscView));

// A filled circle: the midpoint walk's side and cap rows, each drawn as
// `line` draws it, the colour loaded once; at divisors above 1 only the row
// nearest the centre among the world rows that share a screen row, so that
// each screen row of the disc is painted once. The CurrentPoint ends at the
// right end of the last row chosen.
void filled_circle(const PadShape& p) {
  hw::DiscRows d;
  __builtin_memcpy(&d.view, &g_driver.state, sizeof d.view);
  d.x = p.x;
  d.y = p.y;
  d.r = p.r;
  d.bank = g_driver.adapter.bank;
  hw::disc_rows(d);
  if (d.any) move_to(d.end_x, d.end_y);
}

}  // namespace

bool pad_body(int16_t x, int16_t y, int16_t rx, int16_t ry, uint8_t filled, PadShape& p) {
  const DrawState& s = g_driver.state;
  move_to(x, y);
  if (sub16(x, rx) > s.win_xmax || add16(x, rx) < s.win_xmin || sub16(y, ry) > s.win_ymax ||
      add16(y, ry) < s.win_ymin)
    return false;
  // The half sizes compare as unsigned numbers; the smaller is the radius.
  const bool wide = as_unsigned(rx) > as_unsigned(ry);
  const int16_t r = wide ? ry : rx;
  if (r == 0) return false;
  const int16_t d = sub16(wide ? rx : ry, r);  // 0 for a circle only
  p = PadShape{x, y, r, wide ? d : int16_t{0}, wide ? int16_t{0} : d, filled};
  if (d != 0) {
    if (filled) return true;
    // The straight sides: below, then above a wide obround; right, then left
    // of a tall one.
    int16_t side_x = wide ? int16_t{0} : r, side_y = wide ? r : int16_t{0};
    for (uint8_t i = 0; i < 2; ++i) {
      line(add16(sub16(x, p.shift_x), side_x), add16(sub16(y, p.shift_y), side_y),
           add16(add16(x, p.shift_x), side_x), add16(add16(y, p.shift_y), side_y));
      side_x = sub16(0, side_x);
      side_y = sub16(0, side_y);
    }
  }
  if (filled) {
    filled_circle(p);
  } else {
    begin_plot();
    move_to(x, y);
    outline_circle(p);
  }
  return false;
}

void pad(int16_t x, int16_t y, int16_t half_width, int16_t half_height, uint8_t filled) {
  PadShape p;
  if (pad_body(x, y, half_width, half_height, filled, p)) {
    wide_line(sub16(x, p.shift_x), sub16(y, p.shift_y), add16(x, p.shift_x), add16(y, p.shift_y),
              add16(add16(p.r, p.r), 1), 2);
  }
}

void pad_rel(int16_t dx, int16_t dy, int16_t half_width, int16_t half_height, uint8_t filled) {
  const DrawState& s = g_driver.state;
  pad(add16(s.cur_x, dx), add16(s.cur_y, dy), half_width, half_height, filled);
}

}  // namespace vgw
