// The ScaleTable and the mapping of world points inside the window to pixels.
#pragma once

#include <stdint.h>

#include "state/driver_data.hpp"

namespace vgw {

uint16_t get_scale();
void set_scale(uint16_t n);

// ScaleTable[i]. An index beyond the table's block reads its last entry, and
// without a table the offset maps to itself: no read leaves the block.
uint16_t scale_table_entry(uint16_t i);

// A world offset from the window's edge, in pixels at the current divisor.
inline int16_t scaled(int16_t offset) {
  if (g_driver.state.scale == 1) return offset;
  return static_cast<int16_t>(scale_table_entry(static_cast<uint16_t>(offset)));
}

struct ScreenPoint {
  int16_t x, y;
};

// For a point inside the ClipWindow: subtract the window's minimum, look up,
// add the origin.
inline ScreenPoint map_point(int16_t x, int16_t y) {
  const DrawState& s = g_driver.state;
  return ScreenPoint{
      static_cast<int16_t>(scaled(static_cast<int16_t>(x - s.win_xmin)) + s.org_x),
      static_cast<int16_t>(scaled(static_cast<int16_t>(y - s.win_ymin)) + s.org_y)};
}

// Sets the pixel of CurrentPoint + (dx, dy) when that point lies in the window.
// The caller has loaded the colour with begin_plot.
void plot_world_point(int16_t dx, int16_t dy);

}  // namespace vgw
