#include "areas/bitmap_rows.hpp"

#include "raster/adapter.hpp"

namespace vgw {

// The rows are written by the seam (hw::bitmap_rows): aligned, each source
// byte as it is; otherwise two source bytes side by side in a word, each
// video byte the word shifted right, the bits the previous byte pushed out on
// its left, and a last byte with what the row's last byte leaves. Row 511
// ends at offset 0xFFFF: the next row's offset wraps to row 512's, where bank
// 1 is mapped if it is not.
void write_bitmap_rows(hw::FarPtr source, uint16_t stride, uint16_t rows, uint16_t bytes, int16_t sx,
                       int16_t sy) {
  apply_colour();
  const uint16_t offset = frame_address(sx, sy);
  hw::bitmap_rows(offset, source, stride, rows, bytes, static_cast<uint8_t>(sx & 7), g_driver.adapter.bank != 1);
}

}  // namespace vgw
