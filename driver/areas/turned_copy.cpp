#include "areas/turned_copy.hpp"

#include "areas/far_bytes.hpp"
#include "raster/frame_layout.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

namespace {

// The walk over the source sets pixel (x, y) of the source at column x and
// row y of the copy, swapped when it turns a quarter, then mirrored left to
// right and flipped top to bottom as its bits say.
constexpr uint8_t kQuarter = 1, kMirror = 2, kFlip = 4;
// By orientation 1 to 3: the quarter turn counter-clockwise, the half turn,
// the quarter turn clockwise.
constexpr uint8_t kWalks[4] = {0, kQuarter | kFlip, kMirror | kFlip, kQuarter | kMirror};

// v, or `last` - v when `mirror`.
inline uint16_t reflect(uint16_t v, bool mirror, uint16_t last) {
  return mirror ? static_cast<uint16_t>(last - v) : v;
}

}  // namespace

bool transform_bitmap(hw::FarPtr& bitmap, uint16_t rows, uint16_t bytes, uint16_t last_column,
                      uint16_t last_row, uint8_t orientation) {
  const DrawState& s = g_driver.state;
  const uint16_t w = static_cast<uint16_t>(last_column + 1);
  const uint16_t h = static_cast<uint16_t>(last_row + 1);
  const uint16_t stored_bytes = static_cast<uint16_t>((last_column >> 3) + 1);
  const bool quarter = orientation & 1;
  if (orientation > 7 || s.scratch.segment == 0 || rows != (quarter ? w : h) ||
      bytes != (quarter ? static_cast<uint16_t>((last_row >> 3) + 1) : stored_bytes) ||
      umul32(rows, bytes) > kScratchAreaBytes) {
    return false;
  }
  uint8_t walk = orientation;
  if (orientation & 4) {
    // Mirrored orientations start from the stored rows copied last first into
    // the second area, then turn that copy: 4 by half a turn, 5 clockwise, 7
    // counter-clockwise; 6 is the flipped copy itself.
    if (umul32(stored_bytes, last_row) > uint32_t{kScratchAreaBytes} - stored_bytes) return false;
    hw::FarPtr from = bytes_in(bitmap, static_cast<uint16_t>(stored_bytes * last_row));
    hw::FarPtr to = s.scratch2;
    for (uint16_t r = h; r != 0; --r) {
      for (uint16_t k = 0; k != stored_bytes; ++k) {
        hw::far_write8(bytes_in(to, k), hw::far_read8(bytes_in(from, k)));
      }
      from.offset = static_cast<uint16_t>(from.offset - stored_bytes);
      to.offset = static_cast<uint16_t>(to.offset + stored_bytes);
    }
    bitmap = s.scratch2;
    if (orientation == 6) return true;
    walk = static_cast<uint8_t>((orientation ^ 2) & 3);
  }
  const uint8_t how = kWalks[walk];
  // The copy is cleared whole, then each 1 bit of the source sets its pixel.
  const hw::FarPtr to = s.scratch;
  const uint16_t size = static_cast<uint16_t>(rows * bytes);
  for (uint16_t k = 0; k != size; ++k) {
    hw::far_write8(bytes_in(to, k), 0);
  }
  // The walk runs to the last column and row inclusive, unsigned: a stored
  // side may be longer than 32,767 pixels.
  hw::FarPtr from = bitmap;
  for (uint16_t y = 0;; ++y) {
    uint8_t bits = 0;
    for (uint16_t x = 0;; ++x) {
      if ((x & 7) == 0) bits = hw::far_read8(bytes_in(from, static_cast<uint16_t>(x >> 3)));
      if (bits & 0x80) {
        uint16_t row = y, column = x;
        if (how & kQuarter) row = x, column = y;
        column = reflect(column, how & kMirror, (how & kQuarter) ? last_row : last_column);
        row = reflect(row, how & kFlip, static_cast<uint16_t>(rows - 1));
        const hw::FarPtr at = bytes_in(to, static_cast<uint16_t>(row * bytes + (column >> 3)));
        hw::far_write8(at, static_cast<uint8_t>(hw::far_read8(at) | PixelBit.mask[column & 7]));
      }
      bits = static_cast<uint8_t>(bits << 1);
      if (x == last_column) break;
    }
    from.offset = static_cast<uint16_t>(from.offset + stored_bytes);
    if (y == last_row) break;
  }
  bitmap = to;
  return true;
}

}  // namespace vgw
