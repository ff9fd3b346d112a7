/*
 * Both functions load the colour through the caller's ShapeRows, so whichever draws first spares
 * the other.
 */
#include "raster/shape_rows.hpp"

#include "raster/adapter.hpp"
#include "raster/primitives.hpp"

namespace vgw {

void shape_row(ShapeRows& rows, int16_t x1, int16_t x2, int16_t y) { shape_row_inline(rows, x1, x2, y); }

void shape_pixel(ShapeRows& rows, int16_t x, int16_t y) {
  load_colour(rows);
  plot_pixel(x, y);
}

}  // namespace vgw
