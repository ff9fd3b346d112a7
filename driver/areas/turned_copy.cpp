#include "areas/turned_copy.hpp"

#include "raster/frame_layout.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

namespace {

constexpr uint8_t kMirrored = 4;  // orientations 4 to 7 start from the flipped copy
constexpr uint8_t kFlipped = 6;   // the flipped copy is itself the result

hw::FarPtr bytes_in(hw::FarPtr p, uint16_t n) {
  return hw::FarPtr{static_cast<uint16_t>(p.offset + n), p.segment};
}

// Where a pixel of the source lands in the copy: a row and a column, each
// moved by one step per source column and by another per source row.
struct Walk {
  int16_t row, column;
  int16_t row_step, column_step;          // per source column
  int16_t next_row_step, next_column_step;  // per source row
};

// Quarter turns counter-clockwise (1) and clockwise (3) and the half turn (2),
// for a source w pixels wide and h high.
Walk turn_walk(uint8_t code, int16_t w, int16_t h) {
  if (code == 1) return Walk{static_cast<int16_t>(w - 1), 0, -1, 0, 0, 1};
  if (code == 3) return Walk{0, static_cast<int16_t>(h - 1), 1, 0, 0, -1};
  return Walk{static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0, -1, -1, 0};
}

}  // namespace

bool transform_bitmap(hw::FarPtr& bitmap, uint16_t rows, uint16_t bytes, uint16_t last_column,
                      uint16_t last_row, uint8_t orientation) {
  const DrawState& s = g_driver.state;
  const uint16_t w = static_cast<uint16_t>(last_column + 1), h = static_cast<uint16_t>(last_row + 1);
  const uint16_t stored_bytes = static_cast<uint16_t>((last_column >> 3) + 1);
  const bool quarter = orientation & 1;
  // Quarter turns draw w rows of ceil(h / 8) bytes, the others h rows of
  // ceil(w / 8): any other shape is refused, so every byte drawn is a byte
  // of the copy.
  if (orientation > 7 || s.scratch.segment == 0 || rows != (quarter ? w : h) ||
      bytes != (quarter ? static_cast<uint16_t>((last_row >> 3) + 1) : stored_bytes) ||
      umul32(rows, bytes) > kScratchAreaBytes) {
    return false;
  }
  hw::FarPtr source = bitmap;
  uint8_t code = orientation;
  if (code & kMirrored) {
    if (umul32(stored_bytes, h) > kScratchAreaBytes) return false;
    // The stored rows, last first, into the second area.
    hw::FarPtr from = bytes_in(source, static_cast<uint16_t>(stored_bytes * last_row));
    hw::FarPtr to = s.scratch2;
    for (uint16_t r = h; r != 0; --r) {
      for (uint16_t k = 0; k != stored_bytes; ++k) {
        hw::far_write8(bytes_in(to, k), hw::far_read8(bytes_in(from, k)));
      }
      from.offset = static_cast<uint16_t>(from.offset - stored_bytes);
      to.offset = static_cast<uint16_t>(to.offset + stored_bytes);
    }
    source = bitmap = s.scratch2;
    if (code == kFlipped) return true;
    code = static_cast<uint8_t>((code ^ 2) & 3);  // 4 becomes 2, 5 becomes 3, 7 becomes 1
  }
  // The copy is cleared whole, and only the copy: its every byte is drawn.
  const hw::FarPtr copy = s.scratch;
  const uint16_t copy_bytes = static_cast<uint16_t>(rows * bytes);
  for (uint16_t k = 0; k != copy_bytes; ++k) hw::far_write8(bytes_in(copy, k), 0);
  Walk p = turn_walk(code, as_signed(w), as_signed(h));
  for (uint16_t r = 0; r != h; ++r) {
    int16_t row = p.row, column = p.column;
    uint8_t bits = 0;
    for (uint16_t c = 0; c != w; ++c) {
      if ((c & 7) == 0) bits = hw::far_read8(bytes_in(source, c >> 3));
      if (bits & 0x80) {
        const hw::FarPtr at =
            bytes_in(copy, static_cast<uint16_t>(row * bytes + (as_unsigned(column) >> 3)));
        hw::far_write8(at, static_cast<uint8_t>(hw::far_read8(at) | PixelBit.mask[column & 7]));
      }
      bits = static_cast<uint8_t>(bits << 1);
      row = static_cast<int16_t>(row + p.row_step);
      column = static_cast<int16_t>(column + p.column_step);
    }
    source.offset = static_cast<uint16_t>(source.offset + stored_bytes);
    p.row = static_cast<int16_t>(p.row + p.next_row_step);
    p.column = static_cast<int16_t>(p.column + p.next_column_step);
  }
  bitmap = copy;
  return true;
}

}  // namespace vgw
