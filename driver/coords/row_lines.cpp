#include "coords/row_lines.hpp"

#include "coords/scale.hpp"
#include "state/driver_data.hpp"

namespace vgw {

// A row inside the window is drawn as it stands; one that reaches beyond a
// side is cut to the window's columns, as the clipper cuts an axis line; a
// window turned inside out can then leave the ends exchanged, and they are
// mapped and drawn so, as a line's would be.
void row_line(ShapeRows& rows, int16_t x1, int16_t x2, int16_t y) {
  const DrawState& s = g_driver.state;
  if (y < s.win_ymin || y > s.win_ymax) return;
  int16_t lo = x1 < x2 ? x1 : x2, hi = x1 < x2 ? x2 : x1;
  if (lo > s.win_xmax || hi < s.win_xmin) return;
  if (lo < s.win_xmin) lo = s.win_xmin;
  if (hi > s.win_xmax) hi = s.win_xmax;
  int16_t row = static_cast<int16_t>(y - s.win_ymin);
  int16_t a = static_cast<int16_t>(lo - s.win_xmin), b = static_cast<int16_t>(hi - s.win_xmin);
  if (s.scale != 1) {
    row = static_cast<int16_t>(scale_table_entry(static_cast<uint16_t>(row)));
    a = static_cast<int16_t>(scale_table_entry(static_cast<uint16_t>(a)));
    b = static_cast<int16_t>(scale_table_entry(static_cast<uint16_t>(b)));
  }
  row = static_cast<int16_t>(row + s.org_y);
  a = static_cast<int16_t>(a + s.org_x);
  b = static_cast<int16_t>(b + s.org_x);
  // Under OR a row drawn again changes nothing: at divisors above 1 the
  // world rows that share a screen row often map to the same span.
  if (rows.drawn && rows.row == row && rows.a == a && rows.b == b && s.raster_op == kRasterOr) return;
  rows.drawn = true, rows.row = row, rows.a = a, rows.b = b;
  if (a == b) {
    shape_pixel(rows, a, row);
    return;
  }
  shape_row(rows, a, b, row);
}

}  // namespace vgw
