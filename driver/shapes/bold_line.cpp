#include "shapes/bold_line.hpp"

#include "coords/lines.hpp"
#include "shapes/magnitude.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"

namespace vgw {

namespace {

// BoldOffsetTable, the groups of divisor 1 (divisor 2 doubles every offset):
// for each group the (x, y) moves of the first copy's start and end, then of
// the second copy's. Steep lines take their copies left and right of the
// line, flat lines above and below it, so that each copy lies beside the
// line; the diagonals take the neighbouring 45-degree diagonals. The steep
// and flat groups also give the vertical and horizontal lines their copies
// one divisor to either side.
constexpr int8_t BoldOffsetTable[4][8] = {
    {-1, 0, -1, 0, 1, 0, 1, 0},  // steep: abs(dx) < abs(dy), and dx = dy = 0
    {0, -1, 0, -1, 0, 1, 0, 1},  // flat: abs(dx) > abs(dy)
    {-1, 0, 0, -1, 0, 1, 1, 0},  // diagonal, dx and dy of opposite signs
    {0, -1, 1, 0, -1, 0, 0, 1},  // diagonal, dx and dy of the same sign
};

}  // namespace

void bold_line_rel(int16_t dx, int16_t dy) {
  const DrawState& s = g_driver.state;
  // Divisors are 1 to 32767: set_scale refuses others.
  const int16_t n = as_signed(s.scale);
  if (n > 2) {
    line_rel(dx, dy);
    return;
  }
  // The copies, then the line itself, each from its start to its end; the
  // last leaves the CurrentPoint at the end. The copies of vertical and
  // horizontal lines are the lines n to either side, as the table gives.
  const uint16_t adx = magnitude(dx), ady = magnitude(dy);
  const int8_t* g = BoldOffsetTable[adx < ady || adx == 0  ? 0
                                    : adx > ady            ? 1
                                    : (dx < 0) != (dy < 0) ? 2
                                                           : 3];
  const int16_t ends[4] = {s.cur_x, s.cur_y, add16(s.cur_x, dx), add16(s.cur_y, dy)};
  for (uint8_t copy = 0; copy < 3; ++copy) {
    int16_t q[4];
    for (uint8_t i = 0; i < 4; ++i) {
      q[i] = copy < 2 ? add16(ends[i], static_cast<int16_t>(g[copy * 4 + i] * n)) : ends[i];
    }
    line(q[0], q[1], q[2], q[3]);
  }
}

void bold_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  move_to(x1, y1);
  bold_line_rel(sub16(x2, x1), sub16(y2, y1));
}

}  // namespace vgw
