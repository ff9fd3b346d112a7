#include "areas/grid_dots.hpp"

#include "areas/far_bytes.hpp"
#include "coords/scale.hpp"
#include "raster/frame_layout.hpp"
#include "raster/primitives.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

namespace {

constexpr int16_t kMaxPairs = 0x4000;  // 4-byte pairs in one 64 KB segment

}  // namespace

void grid_dots_offset(uint16_t spacing, int16_t x_offset, int16_t y_offset) {
  const DrawState& s = g_driver.state;
  const int16_t w = sub16(sub16(s.win_xmax, s.win_xmin), x_offset);
  const int16_t h = sub16(sub16(s.win_ymax, s.win_ymin), y_offset);
  if (w < 0 || h < 0 || spacing == 0) return;
  uint16_t columns = static_cast<uint16_t>(as_unsigned(w) / spacing + 1);
  uint16_t rows = static_cast<uint16_t>(as_unsigned(h) / spacing + 1);
  // set_scale never makes the divisor 0.
  uint16_t step = static_cast<uint16_t>(spacing / s.scale);
  int16_t x0 = add16(as_signed(static_cast<uint16_t>(as_unsigned(x_offset) / s.scale)), s.org_x);
  int16_t y0 = add16(as_signed(static_cast<uint16_t>(as_unsigned(y_offset) / s.scale)), s.org_y);
  begin_plot();
  if (step == 0) {
    // Every dot falls on the first: under OR once is as good as columns x
    // rows times, and under XOR only whether that number is odd counts.
    if (s.raster_op == kRasterXor && !(columns & rows & 1)) return;
    columns = rows = step = 1;
  }
  // The columns and rows of dots that land on the screen.
  hw::keep_on_screen(x0, columns, step, kScreenWidth);
  hw::keep_on_screen(y0, rows, step, kScreenHeight);
  for (int16_t y = y0; rows != 0; --rows, y = add16(y, as_signed(step))) {
    int16_t x = x0;
    for (uint16_t c = columns; c != 0; --c, x = add16(x, as_signed(step))) plot_pixel(x, y);
  }
}

void plot_points(int16_t count, hw::FarPtr list) {
  if (count < 1) return;
  if (count > kMaxPairs) count = kMaxPairs;
  DrawState& s = g_driver.state;
  const int16_t kept_x = s.cur_x, kept_y = s.cur_y;
  auto word_at = [&](uint16_t k) { return as_signed(hw::far_read16(bytes_in(list, k))); };
  s.cur_x = word_at(0);
  s.cur_y = word_at(2);
  begin_plot();
  int16_t dx = 0, dy = 0;
  for (;;) {
    plot_world_point(dx, dy);
    if (--count == 0) break;
    list.offset = static_cast<uint16_t>(list.offset + 4);
    dx = word_at(0);
    dy = word_at(2);
    if ((dx | dy) == 0) break;
  }
  s.cur_x = kept_x;
  s.cur_y = kept_y;
}

}  // namespace vgw
