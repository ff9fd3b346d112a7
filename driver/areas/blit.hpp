// The bitmap blit: a monochrome host bitmap drawn with its top-left corner at
// the CurrentPoint, in one of eight orientations, clipped to the window by
// rows and by whole bytes across.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// Moves the CurrentPoint by (dx, dy), then draws `rows` rows of
// `bytes_per_row` bytes (the shape as drawn) at it: 1 bits in the current
// colour and raster operation, 0 bits leave the screen alone. A bitmap pixel is
// a screen pixel at every divisor. last_column and last_row (the stored
// width and height less one) describe the bitmap as stored for orientations
// 1 to 7, whose turned copy is built in the ScratchBuffer.
void blit_bitmap(hw::FarPtr bitmap, int16_t rows, int16_t bytes_per_row, int16_t dx, int16_t dy,
                 uint16_t last_column, uint16_t last_row, uint8_t orientation);

}  // namespace vgw
