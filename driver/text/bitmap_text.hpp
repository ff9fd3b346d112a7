// Text in the 8 x 8 bitmap font, drawn only at divisor 1, and the driver's
// identification banner.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// The characters of a string the host passed: `count` bytes from `chars` on,
// read from the host's memory as they are drawn. Offsets wrap within the
// string's segment, as the processor's own do, and a string never has more
// than 255 characters, so no call reads more than 256 bytes of it.
struct HostString {
  hw::FarPtr chars;
  uint8_t count;
};

inline uint8_t char_at(HostString s, uint8_t k) {
  return hw::far_read8(hw::FarPtr{static_cast<uint16_t>(s.chars.offset + k), s.chars.segment});
}

// A CountedString: the length byte at `string`, the characters behind it.
inline HostString counted_string(hw::FarPtr string) {
  return HostString{hw::FarPtr{static_cast<uint16_t>(string.offset + 1), string.segment},
                    hw::far_read8(string)};
}

// The conversion of a zero-terminated string: at most max_len + 1 and at most
// 255 characters, found by examining at most that many bytes. A negative
// max_len converts nothing. The converted string is the host's own bytes,
// counted: nothing is copied.
HostString to_counted_string(int16_t max_len, hw::FarPtr string);

// Draws the string with its first cell's bottom-left corner at the
// CurrentPoint, within the window, leaving the CurrentPoint where it is.
void draw_bitmap_string(HostString s);

// What the glyphs of one string share: whether the colour and raster
// operation are loaded (for the first character that reaches the screen),
// and, for cells at an odd column wholly in one bank, the bits each row of
// the last cell shifted out into the byte column after it, at window offset
// `carried` (0: none), which the next cell writes with its own.
struct GlyphRun {
  bool loaded = false;
  uint16_t carried = 0;
  uint8_t carry[8] = {};
};

// Draws one character with its bottom row on screen row sy and its left
// column at sx; bit 7 of code adds the overbar. Cells of one run are drawn
// left to right, 8 columns apart; what the last one carried is the caller's
// to write.
void draw_glyph(uint8_t code, int16_t sx, int16_t sy, GlyphRun& run);

// Where a text call starts: at (x, y) itself for the absolute operations, at
// the CurrentPoint moved by (x, y) for the relative ones. The CurrentPoint is
// set there before anything is tested, and drawing never advances it.
void place_text(bool relative, int16_t x, int16_t y);

// The shared bodies of each absolute and relative pair of table operations.
void text_entry(bool relative, hw::FarPtr string, int16_t x, int16_t y);
void text_cstr_entry(bool relative, int16_t max_len, hw::FarPtr string, int16_t x, int16_t y);

void show_banner();

}  // namespace vgw
