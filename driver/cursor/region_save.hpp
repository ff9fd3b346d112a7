// One rectangle of the screen, widened to whole bytes, saved in the off-screen
// area and put back where it was.
#pragma once

#include <stdint.h>

namespace vgw {

// The region save area holds 32,536 bytes: bank 1 offsets 0x80E8 to 0xFFFF.
inline constexpr uint16_t kRegionAreaBytes = 32536;

// Saves (x1, y1)-(x2, y2), screen pixels, corners included. A rectangle off
// the screen, turned round or larger than the area is refused, and the region
// saved before, if any, stays saved.
void save_region(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Copies the saved region back, once.
void restore_region();

}  // namespace vgw
