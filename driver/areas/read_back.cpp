#include "areas/read_back.hpp"

#include "areas/far_bytes.hpp"
#include "raster/adapter.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

namespace {

constexpr uint8_t kColourCompareIndex = 2;
constexpr uint8_t kColourDontCareIndex = 7;
constexpr uint8_t kReadMode1 = 0x08;  // write mode 0, read mode 1
constexpr uint16_t kMaxRows = 128;    // the 16 KB ScratchBuffer holds 128 rows of 128 bytes

}  // namespace

void read_rows(uint16_t start_row, uint16_t row_count, hw::FarPtr descriptor) {
  const hw::FarPtr bitmap = g_driver.state.scratch;
  hw::far_write16(descriptor, bitmap.offset);
  hw::far_write16(bytes_in(descriptor, 2), bitmap.segment);
  hw::far_write16(bytes_in(descriptor, 4), kRowBytes);
  // Read mode 1 comparing all four planes with colour 0 reads, in one read, a
  // 1 for each pixel of colour 0 in the byte: its complement is the bitmap
  // byte. Compare 0 and don't care 0x0F are the values the mode set leaves,
  // and the mode register goes back to 0 at the end.
  set_graphics(kFunctionIndex, kRasterOr);
  preset_all_planes();
  set_graphics(kColourCompareIndex, 0);
  set_graphics(kColourDontCareIndex, 0x0F);
  set_graphics(kModeIndex, kReadMode1);
  if (bitmap.segment != 0) {
    if (row_count > kMaxRows) row_count = kMaxRows;
    // Rows below the screen are not read; they come back as zero bytes.
    uint16_t screen_rows = 0;
    if (start_row < kScreenHeight) {
      screen_rows = static_cast<uint16_t>(kScreenHeight - start_row);
      if (screen_rows > row_count) screen_rows = row_count;
    }
    hw::FarPtr to = bitmap;
    if (screen_rows != 0) {
      uint16_t offset = frame_address(0, as_signed(start_row));
      for (uint16_t r = screen_rows;;) {
        offset = hw::window_to_far_inverted(offset, to, kRowBytes);
        to.offset = static_cast<uint16_t>(to.offset + kRowBytes);
        if (--r == 0) break;
        // Row 511 ends at offset 0xFFFF: the wrapped offset is row 512's.
        if (offset == 0) select_bank(1);
      }
    }
    for (uint16_t n = static_cast<uint16_t>((row_count - screen_rows) * kRowBytes); n != 0;
         --n, ++to.offset) {
      hw::far_write8(to, 0);
    }
  }
  set_graphics(kModeIndex, 0);
}

}  // namespace vgw
