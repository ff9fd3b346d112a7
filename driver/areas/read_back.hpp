// Screen read-back for the host's hardcopy: whole screen rows copied into
// the ScratchBuffer as a bitmap of one bit a pixel, set where the colour is
// not 0.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// Writes the bitmap's far address and its row length (128) to the three
// words at `descriptor`; fills bitmap row r with screen row start_row + r for
// the row_count rows asked for (at most 128), rows below 767 as zero bytes.
// Leaves write mode 0 and read mode 0, function OR and all four planes
// enabled. Without a ScratchBuffer only the descriptor is written (0:0).
void read_rows(uint16_t start_row, uint16_t row_count, hw::FarPtr descriptor);

}  // namespace vgw
