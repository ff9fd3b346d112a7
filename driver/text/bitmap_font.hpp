// The 8 x 8 bitmap font: one glyph for each code 0x20 to 0x7F, 8 bytes each.
// Byte 0 is the glyph's bottom row (the descender row) and byte 7 its top
// row; bit 7 of a byte is the leftmost pixel. Capitals and digits stand on
// row 1, and only , ; _ and the tails of g j p q y reach down into row 0.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kFirstGlyph = 0x20;
inline constexpr uint8_t kGlyphCount = 96;
inline constexpr uint8_t kGlyphRows = 8;

struct BitmapFontTable {
  uint8_t bytes[kGlyphCount * kGlyphRows];
};

extern const BitmapFontTable BitmapFont;

// The glyph of code g (0x20 to 0x7F), bottom row first.
inline const uint8_t* bitmap_glyph(uint8_t g) {
  return &BitmapFont.bytes[static_cast<uint16_t>(g - kFirstGlyph) * kGlyphRows];
}

}  // namespace vgw
