#include "areas/blit.hpp"

#include "areas/bitmap_rows.hpp"
#include "areas/turned_copy.hpp"
#include "coords/scale.hpp"
#include "raster/frame_layout.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"

namespace vgw {

namespace {

// These run a few times a call, not a pixel: kept out of line, they save
// the four or two copies that inlining them would make.

// A positive overhang of o world units as bitmap pixels, o / scale rounded
// up (the ScaleTable entry of o + scale - 1); 0 for no overhang.
__attribute__((noinline)) int16_t overhang_pixels(int16_t o) {
  if (o <= 0) return 0;
  const uint16_t s = g_driver.state.scale;
  if (s == 1) return o;
  return as_signed(scale_table_entry(static_cast<uint16_t>(o + s - 1)));
}

// Whole bytes holding `pixels` pixels at one edge, rounded up.
int16_t bytes_holding(int16_t pixels) {
  return static_cast<int16_t>((as_unsigned(pixels) + 7) >> 3);
}

// The corner's world offset from the window's edge in pixels; a negative
// offset maps to the negated pixels of its magnitude.
__attribute__((noinline)) int16_t corner_pixels(int16_t t) {
  if (t < 0) return static_cast<int16_t>(-scaled(static_cast<int16_t>(-t)));
  return scaled(t);
}

}  // namespace

void blit_bitmap(hw::FarPtr bitmap, int16_t rows, int16_t bytes_per_row, int16_t dx, int16_t dy,
                 uint16_t last_column, uint16_t last_row, uint8_t orientation) {
  move_rel(dx, dy);
  const DrawState& s = g_driver.state;
  const int16_t x = s.cur_x, y = s.cur_y;
  // The world extent, in 16-bit products.
  const int16_t x_end = add16(x, static_cast<int16_t>(8u * as_unsigned(bytes_per_row) * s.scale));
  const int16_t y_end = add16(y, static_cast<int16_t>(rows * s.scale));
  if (x > s.win_xmax || y > s.win_ymax || x_end < s.win_xmin || y_end < s.win_ymin) return;
  // Whole bytes are dropped at the left and right, rows at the top and bottom.
  // Each comparison comes before its subtraction, so no difference wraps and
  // the drawn part always lies within the rows x bytes described.
  const int16_t left_bytes = bytes_holding(overhang_pixels(sub16(s.win_xmin, x)));
  const int16_t dropped_bytes = static_cast<int16_t>(
      left_bytes + bytes_holding(overhang_pixels(sub16(sub16(x_end, 1), s.win_xmax))));
  if (bytes_per_row <= dropped_bytes) return;
  const int16_t bytes = static_cast<int16_t>(bytes_per_row - dropped_bytes);
  const int16_t bottom_rows = overhang_pixels(sub16(sub16(y_end, 1), s.win_ymax));
  if (rows <= bottom_rows) return;
  const int16_t top_rows = overhang_pixels(sub16(s.win_ymin, y));
  int16_t drawn_rows = static_cast<int16_t>(rows - bottom_rows);
  if (drawn_rows <= top_rows) return;
  drawn_rows = static_cast<int16_t>(drawn_rows - top_rows);
  const int16_t sy = add16(add16(corner_pixels(sub16(y, s.win_ymin)), s.org_y), top_rows);
  const int16_t sx = add16(add16(corner_pixels(sub16(x, s.win_xmin)), s.org_x),
                           static_cast<int16_t>(left_bytes << 3));
  // Nothing else keeps the bitmap on the screen: a part reaching beyond it
  // (a window or origin the host set off the screen) is not drawn at all.
  if (as_unsigned(sy) >= kScreenHeight || drawn_rows > kScreenHeight - sy ||
      as_unsigned(sx) >= kScreenWidth || bytes > ((kScreenWidth - sx) >> 3)) {
    return;
  }
  if (orientation != 0 && !transform_bitmap(bitmap, as_unsigned(rows), as_unsigned(bytes_per_row),
                                            last_column, last_row, orientation)) {
    return;
  }
  bitmap.offset = static_cast<uint16_t>(bitmap.offset + bytes_per_row * top_rows + left_bytes);
  write_bitmap_rows(bitmap, as_unsigned(bytes_per_row), as_unsigned(drawn_rows), as_unsigned(bytes),
                    sx, sy);
}

}  // namespace vgw
