// Horizontal rows in world units, drawn exactly as `line` (x1, y, x2, y)
// draws them: clipped to the window, mapped through the ScaleTable, a row
// that maps to one pixel plotted as that pixel. The CurrentPoint is left to
// the caller, which sets it where the last of its lines would have left it.
#pragma once

#include <stdint.h>

#include "raster/shape_rows.hpp"

namespace vgw {

void row_line(ShapeRows& rows, int16_t x1, int16_t x2, int16_t y);

// The end of the last row a shape handed to row_line, to become the
// CurrentPoint as `line` would have left it.
struct LastRow {
  bool any = false;
  int16_t x = 0, y = 0;
};

inline void row_line(ShapeRows& rows, LastRow& last, int16_t x1, int16_t x2, int16_t y) {
  last.any = true;
  last.x = x2;
  last.y = y;
  row_line(rows, x1, x2, y);
}

}  // namespace vgw
