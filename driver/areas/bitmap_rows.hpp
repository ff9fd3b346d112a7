// The row writer of the bitmap blit: rows of a bitmap written as whole video
// bytes, one latched write each.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// Draws `rows` rows of `bytes` bytes from `source`, each row `stride` bytes
// after the one above it, with the first row's leftmost pixel at screen
// (sx, sy); the caller keeps every pixel on the screen. A corner off a byte
// boundary spreads each row over bytes + 1 video bytes. Walking down from
// row 511 to row 512 maps bank 1.
void write_bitmap_rows(hw::FarPtr source, uint16_t stride, uint16_t rows, uint16_t bytes,
                       int16_t sx, int16_t sy);

}  // namespace vgw
