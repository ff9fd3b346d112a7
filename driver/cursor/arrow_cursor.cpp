#include "cursor/arrow_cursor.hpp"

#include "cursor/offscreen_copy.hpp"

namespace vgw {

void draw_arrow(uint8_t rows, int16_t sx, int16_t sy) {
  ArrowSave& a = g_driver.arrow_save;
  const uint8_t s = static_cast<uint8_t>(sx & 7);
  a.top = sy;
  a.rows = rows;
  a.address = static_cast<uint16_t>(RowTable(sy) + (static_cast<uint16_t>(sx) >> 3));
  a.width = s == 0 ? 1 : 2;

  // Each mask row rotated right by s within a word: its low byte is the left
  // screen byte, its high byte the right one (used when s is not 0). The AND
  // mask is padded with 1 bits, which keep the pixels beside the arrow, the
  // OR mask with 0 bits.
  uint16_t and_words[kArrowRows], or_words[kArrowRows];
  for (uint8_t r = 0; r != rows; ++r) {
    const uint16_t and_word = static_cast<uint16_t>(0xFF00 | ArrowCursorMasks.and_mask[r]);
    const uint16_t or_word = ArrowCursorMasks.or_mask[r];
    and_words[r] = static_cast<uint16_t>((and_word >> s) | (and_word << ((16 - s) & 15)));
    or_words[r] = static_cast<uint16_t>((or_word >> s) | (or_word << ((16 - s) & 15)));
  }

  walk_block(a, BlockPass::save, nullptr);
  preset_and_all_planes();
  walk_block(a, BlockPass::masks, and_words);
  preset_mode0_or();  // the map mask stays at all four planes
  walk_block(a, BlockPass::masks, or_words);
}

void remove_arrow() { restore_block(g_driver.arrow_save); }

}  // namespace vgw
