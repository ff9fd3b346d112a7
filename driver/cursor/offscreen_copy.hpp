// Blocks of screen bytes moved to and from the off-screen area by latch copies,
// or written with a mask byte each, row by row across the bank boundary.
#pragma once

#include <stdint.h>

#include "raster/adapter.hpp"
#include "state/int16.hpp"
#include "state/save_records.hpp"

namespace vgw {

enum class BlockPass : uint8_t {
  save,     // latch copies from the screen to the area
  restore,  // latch copies from the area to the screen
  masks,    // a latched write of a mask byte into each screen byte
};

// One pass over the block's rows from the top, width bytes each. It maps the
// bank of the top row afresh; for save and restore it also sets write mode 1
// and then bank 1 for the writes or the reads, leaving the screen's bank for
// the other direction. The block is one of the two records: the arrow's bytes
// go to and come from the cursor's save area, the region's the region's. For
// masks the caller has loaded the function and the map mask, and row r's
// bytes, left to right, are the low and then the high byte of mask_words[r].
// Between rows the offset steps by 128; where that step wraps (row 511 to row
// 512) bank 1 is mapped in both directions, right for the rows below and the
// area alike. With a single VESA window the copies of rows in bank 0 go
// plane by plane instead, leaving the same bytes.
void walk_block(const SavedBlock& b, BlockPass pass, const uint16_t* mask_words);

// Copies the block back from its area to where it was taken from, and leaves
// the adapter in write mode 0 with OR and the bank unknown.
void restore_block(const SavedBlock& b);

}  // namespace vgw
