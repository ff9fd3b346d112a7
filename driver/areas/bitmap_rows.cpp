#include "areas/bitmap_rows.hpp"

#include "raster/adapter.hpp"

namespace vgw {

// Without induction-variable merging the compiler keeps the source and the
// window offsets in two address registers instead of rebuilding one from the
// other for every byte: a ninth fewer instructions per byte aligned, a fifth
// fewer unaligned.
__attribute__((optimize("no-ivopts"))) void write_bitmap_rows(hw::FarPtr source, uint16_t stride,
                                                              uint16_t rows, uint16_t bytes,
                                                              int16_t sx, int16_t sy) {
  apply_colour();
  uint16_t offset = frame_address(sx, sy);
  const uint8_t shift = static_cast<uint8_t>(sx & 7);
  for (;;) {
    hw::FarPtr from = source;
    uint16_t to = offset;
    if (shift == 0) {
      for (uint16_t k = bytes; k != 0; --k, ++from.offset, ++to) {
        latched_write(to, hw::far_read8(from));
      }
    } else {
      // Two source bytes side by side in a word: each video byte is the
      // word shifted right, the bits the previous byte pushed out on its left.
      uint16_t pair = 0;
      for (uint16_t k = bytes; k != 0; --k, ++from.offset, ++to) {
        pair = static_cast<uint16_t>((pair << 8) | hw::far_read8(from));
        latched_write(to, static_cast<uint8_t>(pair >> shift));
      }
      latched_write(to, static_cast<uint8_t>(pair << (8 - shift)));
    }
    if (--rows == 0) return;
    source.offset = static_cast<uint16_t>(source.offset + stride);
    // Row 511 ends at offset 0xFFFF: the next row's offset wraps to row 512's.
    offset = static_cast<uint16_t>(offset + kRowBytes);
    if (offset < kRowBytes) select_bank(1);
  }
}

}  // namespace vgw
