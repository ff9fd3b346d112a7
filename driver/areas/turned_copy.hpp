// The turned copies of a bitmap for the blit's orientations 1 to 7, built in
// the ScratchBuffer: the top-to-bottom flipped copy in its second area, the
// turned copy in its first.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hw.hpp"
#include "state/driver_data.hpp"

namespace vgw {

// Each area of the ScratchBuffer holds this many bytes.
inline constexpr uint16_t kScratchAreaBytes = 0x2000;

// Builds the copy of the stored bitmap (width last_column + 1, height
// last_row + 1) in `orientation` and points `bitmap` at it. Refuses, writing
// nothing, when the orientation is above 7, when there is no ScratchBuffer,
// when rows and bytes are not the shape the orientation gives, or when a copy
// would not fit its area; so a copy drawn is always exact, and reading it
// rows x bytes stays inside its area.
// The seam takes the ScratchBuffer's two areas as one pair, the turned
// copy's area first.
inline bool transform_bitmap(hw::FarPtr& bitmap, uint16_t rows, uint16_t bytes, uint16_t last_column,
                             uint16_t last_row, uint8_t orientation) {
  static_assert(offsetof(DrawState, scratch2) == offsetof(DrawState, scratch) + sizeof(hw::FarPtr));
  static_assert(kScratchAreaBytes == 0x2000);
  return hw::turned_copy(bitmap, &g_driver.state.scratch, rows, bytes, last_column, last_row,
                         orientation);
}

}  // namespace vgw
