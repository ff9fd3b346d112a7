#include "dos/vgwrec/call_regions.hpp"

#include "dos/dos_api.hpp"

namespace vgwrec {

namespace {

constexpr uint32_t kMaxLength = 0xFFFF;
constexpr uint16_t kMaxStringCharacters = 255;
constexpr uint16_t kReadBackMaxRows = 128;

uint16_t capped(uint32_t n) {
  return n > kMaxLength ? static_cast<uint16_t>(kMaxLength) : static_cast<uint16_t>(n);
}

// A zero-terminated string as the text operations examine it: at most
// max_len + 1 characters, at most 255, none for a negative max_len; the zero
// byte too when it lies within the limit.
uint16_t cstr_length(int16_t max_len, uint16_t segment, uint16_t offset) {
  uint16_t limit = 0;
  if (max_len >= 0)
    limit = max_len >= kMaxStringCharacters - 1 ? kMaxStringCharacters
                                                : static_cast<uint16_t>(max_len + 1);
  for (uint16_t i = 0; i < limit; ++i)
    if (dos::peek8(segment, static_cast<uint16_t>(offset + i)) == 0)
      return static_cast<uint16_t>(i + 1);
  return limit;
}

// Pair 0 always; then pairs 1 to count - 1 up to and with a (0, 0) pair.
uint16_t point_list_length(int16_t count, uint16_t segment, uint16_t offset) {
  uint32_t pairs = 1;
  for (int16_t k = 1; k < count && pairs < kMaxLength / 4; ++k) {
    ++pairs;
    const uint16_t at = static_cast<uint16_t>(offset + 4 * k);
    if (dos::peek16(segment, at) == 0 && dos::peek16(segment, static_cast<uint16_t>(at + 2)) == 0)
      break;
  }
  return capped(pairs * 4);
}

// R x B bytes as drawn; a turned bitmap is read as stored, H rows of
// ceil(W / 8) bytes: the larger of the two.
uint16_t bitmap_length(const uint16_t* w) {
  uint32_t bytes = static_cast<uint32_t>(w[2]) * w[3];
  if ((w[8] & 0xFF) != 0) {
    const uint32_t width = static_cast<uint32_t>(w[6]) + 1,
                   height = static_cast<uint32_t>(w[7]) + 1;
    const uint32_t stored = height * ((width + 7) / 8);
    if (stored > bytes) bytes = stored;
  }
  return capped(bytes);
}

Region at(uint16_t segment, uint16_t offset, uint16_t length) {
  return Region{offset, segment, length};
}

}  // namespace

uint8_t regions_read(uint8_t slot, const uint16_t* w, Region (&out)[kMaxRegions]) {
  switch (slot) {
    case 27:  // plot_points: count, list
      out[0] = at(w[1], w[2], point_list_length(static_cast<int16_t>(w[0]), w[1], w[2]));
      return 1;
    case 32:  // blit_bitmap: bitmap, rows, bytes_per_row, dx, dy, last_column, last_row,
              // orientation
      out[0] = at(w[0], w[1], bitmap_length(w));
      return 1;
    case 33:
    case 34:
    case 35:
    case 36:  // max_len, a zero-terminated string, ...
      out[0] = at(w[1], w[2], cstr_length(static_cast<int16_t>(w[0]), w[1], w[2]));
      return 1;
    case 37:
    case 38:
    case 39:
    case 40: {  // a counted string, ...
      const uint8_t n = dos::peek8(w[0], w[1]);
      out[0] = at(w[0], w[1], static_cast<uint16_t>(n == 0 ? 2 : 1 + n));
      return 1;
    }
    default:
      return 0;
  }
}

uint8_t regions_returned(uint8_t slot, const uint16_t* w, Region (&out)[kMaxRegions]) {
  switch (slot) {
    case 0:
    case 2:  // scratch_seg, max_scale, status
      out[0] = at(w[0], w[1], 2);
      out[1] = at(w[3], w[4], 1);
      return 2;
    case 6:  // max_x, max_y
      out[0] = at(w[0], w[1], 2);
      out[1] = at(w[2], w[3], 2);
      return 2;
    case 51: {  // start_row, row_count, descriptor
      out[0] = at(w[2], w[3], 6);
      const uint16_t offset = dos::peek16(w[2], w[3]);
      const uint16_t segment = dos::peek16(w[2], static_cast<uint16_t>(w[3] + 2));
      const uint16_t row_bytes = dos::peek16(w[2], static_cast<uint16_t>(w[3] + 4));
      const uint16_t rows = w[1] > kReadBackMaxRows ? kReadBackMaxRows : w[1];
      if (segment == 0 || rows == 0) return 1;
      out[1] = at(segment, offset, capped(static_cast<uint32_t>(rows) * row_bytes));
      return 2;
    }
    default:
      return 0;
  }
}

}  // namespace vgwrec
