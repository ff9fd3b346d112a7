// How the picture lies in video memory: 128 bytes a row in each plane, rows
// 0-511 in bank 0 and 512-767 in bank 1, and the pixel masks within a byte.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr int16_t kScreenWidth = 1024;
inline constexpr int16_t kScreenHeight = 768;
inline constexpr int16_t kBankRows = 512;  // rows per bank

// The bank that holds screen row y (0 to 767).
inline constexpr uint8_t bank_of_row(int16_t y) { return y >= kBankRows ? 1 : 0; }
inline constexpr uint16_t kRowBytes = 128;

// Bank 1 offsets from 0x8000 on lie beyond row 767: the off-screen area.
inline constexpr uint16_t kOffscreenStart = 0x8000;
inline constexpr uint16_t kCursorSaveArea = 0x80C8;
inline constexpr uint16_t kRegionSaveArea = 0x80E8;

// RowTable: the window offset of row y in its bank, (y × 128) mod 65536. A
// shift computes it as cheaply as a 768-word table would look it up, and keeps
// 1.5 KB out of the image.
constexpr uint16_t RowTable(int16_t y) { return static_cast<uint16_t>(static_cast<uint16_t>(y) << 7); }

struct MaskTable {
  uint8_t mask[8];
};

// Indexed by x AND 7; the leftmost pixel of a byte is bit 7.
inline constexpr MaskTable LeftEdgeMask{{0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01}};
inline constexpr MaskTable RightEdgeMask{{0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF}};
inline constexpr MaskTable PixelBit{{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};

constexpr bool on_screen(int16_t x, int16_t y) {
  return static_cast<uint16_t>(x) < static_cast<uint16_t>(kScreenWidth) &&
         static_cast<uint16_t>(y) < static_cast<uint16_t>(kScreenHeight);
}

}  // namespace vgw
