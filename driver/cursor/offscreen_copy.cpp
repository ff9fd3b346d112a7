#include "cursor/offscreen_copy.hpp"

namespace vgw {

void walk_block(const SavedBlock& b, BlockPass pass, const uint16_t* mask_words) {
  uint16_t area = &b == &g_driver.arrow_save ? kCursorSaveArea : kRegionSaveArea;
  if (pass != BlockPass::masks) preset_latch_copy();
  program_bank(static_cast<uint8_t>(as_unsigned(b.top) >> 9));  // afresh, whatever the cache says
  if (pass == BlockPass::save) select_write_bank_1();
  if (pass == BlockPass::restore) select_read_bank_1();
  uint16_t row = b.address;
  const uint16_t width = b.width;
  uint16_t rows = b.rows;
  do {
    // Both offsets step along the row: the screen's, and the area's for a copy.
    uint16_t from = pass == BlockPass::restore ? area : row;
    uint16_t to = pass == BlockPass::save ? area : row;
    uint16_t word = pass == BlockPass::masks ? *mask_words++ : 0;
    for (uint16_t k = width; k != 0; --k) {
      // In write mode 1 the read loads the latches with all four planes of
      // the byte read and the write stores them, whatever value it carries.
      (void)hw::window_read(from++);
      hw::window_write(to++, static_cast<uint8_t>(word));
      word = static_cast<uint16_t>(word >> 8);
    }
    area = static_cast<uint16_t>(area + width);
    row = static_cast<uint16_t>(row + kRowBytes);
    if (row < kRowBytes && rows != 1) select_bank(1);  // from row 511 to row 512
  } while (--rows != 0);
}

void restore_block(const SavedBlock& b) {
  walk_block(b, BlockPass::restore, nullptr);
  preset_mode0_or();
  invalidate_bank();
}

}  // namespace vgw
