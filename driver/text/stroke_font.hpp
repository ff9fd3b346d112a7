// The stroke font: for each code a list of pen movements, one byte each: the
// index of the movement in the table of the font's distinct movements, where
// index 0 is the end that ends a list. A movement word holds dx in bits 0-7 (signed) and dy in bits 8-14
// (signed, -64 to 63, positive downwards), in font units relative to the pen;
// bit 15 set draws a line to the new position, clear only moves the pen.
//
// The main index has a list for every code 0x00 to 0x7F (bit 7 of a character
// cleared): graphic symbols under 0x00 to 0x15, the space's list under 0x16 to
// 0x1F, and the printable characters, whose lists leave the pen on the
// baseline 8 units right of their origin. The alternate index has 32 more
// symbols for 0x00 to 0x1F (the space's list from 0x1B on), used for one
// character after the escape string.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint16_t kPenDraws = 0x8000;
// The cell of a printable character (0x20 to 0x7F), in font units from its
// origin: every pen position of its list lies in it, and the list ends at
// (kCellRight, 0).
inline constexpr int16_t kCellLeft = 0, kCellRight = 8, kCellTop = -7, kCellBottom = 2;
inline constexpr uint8_t kMainGlyphs = 128;
inline constexpr uint8_t kAlternateGlyphs = 32;

constexpr int16_t pen_dx(uint16_t word) {
  return static_cast<int8_t>(word & 0xFF);
}
// Bits 8-14 moved up to the top of a byte, then shifted back down with their sign.
constexpr int16_t pen_dy(uint16_t word) {
  return static_cast<int16_t>(static_cast<int8_t>((word >> 7) & 0xFE) >> 1);
}

// The font's distinct movements as the walk reads them, the end (0) first:
// the low byte dx * 2, plus 1 when the pen draws, the high byte dy (both
// signed). The draw flag falls out of the shift that recovers dx.
inline constexpr uint16_t kStrokeWordCount = 213;
struct StrokeWordTable {
  uint16_t word[kStrokeWordCount];
};
extern const StrokeWordTable StrokeWords;

constexpr int16_t stored_dx(uint16_t s) {
  return static_cast<int16_t>(static_cast<int8_t>(s & 0xFF) >> 1);
}
constexpr int16_t stored_dy(uint16_t s) {
  return static_cast<int8_t>(s >> 8);
}
constexpr bool stored_draws(uint16_t s) {
  return (s & 1) != 0;
}

// The movement word of entry `index` of the distinct movements.
inline uint16_t stroke_word(uint8_t index) {
  const uint16_t s = StrokeWords.word[index];
  return static_cast<uint16_t>((stored_draws(s) ? kPenDraws : 0) | (static_cast<uint16_t>(stored_dx(s)) & 0xFF) |
                               ((static_cast<uint16_t>(stored_dy(s)) & 0x7F) << 8));
}

// The stroke list of code g from the main index (g below 128) or from the
// alternate index (g below 32).
const uint8_t* stroke_list(uint8_t g, bool alternate);
// The lists' index, one byte a list: the list of printable code c (0x20 to
// 0x7F) starts at stroke_index() + 8 * c + stroke_index()[c - kPrintableEntryBias]
// (the lists are about 8 bytes long, so that a byte holds the difference).
inline constexpr uint8_t kPrintableEntryBias = 10;
const uint8_t* stroke_index();
inline const uint8_t* main_stroke_list(uint8_t g) {
  return stroke_list(g, false);
}
inline const uint8_t* alternate_stroke_list(uint8_t g) {
  return stroke_list(g, true);
}

}  // namespace vgw
