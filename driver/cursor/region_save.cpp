#include "cursor/region_save.hpp"

#include "cursor/offscreen_copy.hpp"
#include "state/int16.hpp"

namespace vgw {

void save_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Unsigned tests: a negative corner fails them as one beyond the screen does.
  if (as_unsigned(x1) > as_unsigned(x2) || as_unsigned(x2) > static_cast<uint16_t>(screen_max_x) ||
      as_unsigned(y1) > as_unsigned(y2) || as_unsigned(y2) > static_cast<uint16_t>(screen_max_y)) {
    return;
  }
  x1 = static_cast<int16_t>(x1 & ~7);
  // Every byte that holds a column from x1 to x2.
  const uint16_t width = static_cast<uint16_t>((as_unsigned(sub16(x2, x1)) >> 3) + 1);
  const uint16_t rows = static_cast<uint16_t>(y2 - y1 + 1);
  if (umul32(width, rows) > kRegionAreaBytes) return;

  g_driver.state.region_saved = 0xFF;
  RegionSave& r = g_driver.region_save;
  r.top = y1;
  r.rows = rows;
  r.width = width;
  r.address = static_cast<uint16_t>(RowTable(y1) + (as_unsigned(x1) >> 3));
  walk_block(r, BlockPass::save, nullptr);
  preset_mode0_or();
  invalidate_bank();
}

void restore_region() {
  if (g_driver.state.region_saved == 0) {
    invalidate_bank();
    return;
  }
  g_driver.state.region_saved = 0;
  restore_block(g_driver.region_save);
}

}  // namespace vgw
