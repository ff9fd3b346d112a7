#include "areas/turned_copy.hpp"

#include <stddef.h>

#include "state/driver_data.hpp"

namespace vgw {

// The seam takes the ScratchBuffer's two areas as one pair, the turned copy's
// area first, each of kScratchAreaBytes.
static_assert(offsetof(DrawState, scratch2) == offsetof(DrawState, scratch) + sizeof(hw::FarPtr));
static_assert(kScratchAreaBytes == 0x2000);

bool transform_bitmap(hw::FarPtr& bitmap, uint16_t rows, uint16_t bytes, uint16_t last_column,
                      uint16_t last_row, uint8_t orientation) {
  return hw::turned_copy(bitmap, &g_driver.state.scratch, rows, bytes, last_column, last_row,
                         orientation);
}

}  // namespace vgw
