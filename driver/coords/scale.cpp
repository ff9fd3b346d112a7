#include "coords/scale.hpp"

#include "state/draw_state.hpp"
#include "raster/primitives.hpp"

namespace vgw {

namespace {
constexpr uint16_t kMaxBuiltEntries = 32767;
}

uint16_t get_scale() { return g_driver.state.scale; }

uint16_t scale_table_entry(uint16_t i) {
  const DrawState& s = g_driver.state;
  if (s.scale_table_seg == 0 || s.table_entries == 0) return i;
  if (i >= s.table_entries) i = static_cast<uint16_t>(s.table_entries - 1);
  return hw::far_read16(hw::FarPtr{static_cast<uint16_t>(i << 1), s.scale_table_seg});
}

void set_scale(uint16_t n) {
  DrawState& s = g_driver.state;
  if (n == 1) {
    s.scale = 1;  // the table is kept for a later return to its divisor
    return;
  }
  if (n == s.table_scale && s.table_scale != kNoTableScale) {
    s.scale = n;
    return;
  }
  // 1024 values for divisors up to 31, else as many as 32767 entries hold.
  if (n == 0) return;  // not a divisor: refused, the divisor stays as it was
  const uint16_t count = n <= 31 ? table_unit : static_cast<uint16_t>(kMaxBuiltEntries / n);
  const uint32_t entries = uint32_t{count} * n;
  // A divisor beyond 32767, or one the allocated table cannot hold, is refused too.
  if (count == 0 || s.scale_table_seg == 0 || entries > s.table_entries) return;
  hw::far_word_runs(s.scale_table_seg, count, n);
  s.table_scale = n;
  s.scale = n;
}

void plot_world_point(int16_t dx, int16_t dy) {
  const DrawState& s = g_driver.state;
  const int16_t x = static_cast<int16_t>(s.cur_x + dx);
  const int16_t y = static_cast<int16_t>(s.cur_y + dy);
  if (x > s.win_xmax || y > s.win_ymax) return;
  if (static_cast<int16_t>(x - s.win_xmin) < 0 || static_cast<int16_t>(y - s.win_ymin) < 0) return;
  const ScreenPoint p = map_point(x, y);
  plot_pixel(p.x, p.y);
}

}  // namespace vgw
