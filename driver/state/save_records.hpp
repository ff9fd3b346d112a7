// Where the cursor's saved background and the saved screen region came from:
// the screen bytes a block of rows covers, kept so that they can be copied
// back from the off-screen area to the same place.
#pragma once

#include <stdint.h>

namespace vgw {

struct SavedBlock {
  int16_t top = 0;       // screen row of the first row
  uint16_t rows = 0;     // number of rows
  uint16_t address = 0;  // window offset of the first row's left byte, in the bank of row top
  uint16_t width = 0;    // bytes per row, eight pixels each
};

// The arrow cursor on the screen (at most 15 rows of 1 or 2 bytes) and the one
// saved region.
using ArrowSave = SavedBlock;
using RegionSave = SavedBlock;

}  // namespace vgw
