// The arrow cursor: an 8 x 15 image drawn in colours 0 and 15 through an AND
// and an OR mask, with the screen bytes under it kept in the off-screen area.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kArrowRows = 15;

// Row 0 holds the hot spot, in bit 7. A pixel becomes 15 where the OR bit is
// 1, 0 where both bits are 0, and stays as it was where the AND bit is 1.
struct ArrowMasks {
  uint8_t and_mask[kArrowRows];
  uint8_t or_mask[kArrowRows];
};
inline constexpr ArrowMasks ArrowCursorMasks{
    {0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00, 0x00, 0x03, 0x03, 0x61, 0xE1, 0xF0, 0xF0, 0xF0},
    {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xF0, 0xD8, 0x98, 0x0C, 0x0C, 0x06, 0x06, 0x00}};

// Saves the bytes under the arrow's first `rows` rows with the hot spot at
// screen (sx, sy), then draws them; sx <= 1016 and sy + rows <= 767.
void draw_arrow(uint8_t rows, int16_t sx, int16_t sy);

// Puts the saved bytes back where the arrow was drawn.
void remove_arrow();

}  // namespace vgw
