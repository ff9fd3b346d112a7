#include "cursor/offscreen_copy.hpp"

namespace vgw {

namespace {

constexpr uint8_t kRasterReplace = 0x00;
constexpr uint16_t kPlaneBufferBytes = 128;  // one row of 128 bytes at least

// Reads (or writes) the bytes of n rows of `width` bytes, `step` bytes apart
// from window offset `at` on, into (or out of) consecutive bytes of `buffer`.
[[gnu::noinline, gnu::optimize("Oz")]] void plane_rows(uint16_t at, uint16_t step, uint16_t width, uint16_t n, uint8_t* buffer,
                                                     bool write) {
  for (; n != 0; --n, at = static_cast<uint16_t>(at + step), buffer += width) {
    if (write) {
      hw::buffer_to_window(buffer, at, width);
    } else {
      hw::window_to_buffer(at, width, buffer);
    }
  }
}

// The rows to copy: where the next row is read and written, the steps between
// rows on each side (128 on the screen, the width in the area), the bank read.
struct PlaneCopy {
  uint16_t from, from_step, to, to_step, width, rows;
  uint8_t from_bank;
};

// With one VESA window for reads and writes, a latch copy cannot read a
// screen row of bank 0 and write the area in bank 1. Such rows go plane by
// plane through a buffer of as many whole rows as it holds: read mode 0 with
// the plane's read map reads its bytes in one bank, write mode 0 with the
// plane alone in the map mask and the function "replace" writes them in the
// other. All four planes of every byte arrive as a latch copy would put them.
[[gnu::noinline, gnu::optimize("Oz")]] void copy_by_planes(PlaneCopy& c) {
  uint8_t buffer[kPlaneBufferBytes];
  invalidate_bank();
  set_graphics(kModeIndex, 0);
  set_graphics(kFunctionIndex, kRasterReplace);
  while (c.rows != 0) {
    uint16_t n = 0, bytes = 0;
    do {
      ++n;
      bytes = static_cast<uint16_t>(bytes + c.width);
    } while (n != c.rows && bytes + c.width <= kPlaneBufferBytes);
    for (uint8_t p = 0; p != 4; ++p) {
      select_bank(c.from_bank);
      set_graphics(kReadMapIndex, p);
      plane_rows(c.from, c.from_step, c.width, n, buffer, false);
      select_bank(static_cast<uint8_t>(c.from_bank ^ 1));
      set_map_mask(static_cast<uint8_t>(1 << p));
      plane_rows(c.to, c.to_step, c.width, n, buffer, true);
    }
    c.from = static_cast<uint16_t>(c.from + n * c.from_step);
    c.to = static_cast<uint16_t>(c.to + n * c.to_step);
    c.rows = static_cast<uint16_t>(c.rows - n);
  }
  set_graphics(kReadMapIndex, 0);
}

}  // namespace

void walk_block(const SavedBlock& b, BlockPass pass, const uint16_t* mask_words) {
  uint16_t area = &b == &g_driver.arrow_save ? kCursorSaveArea : kRegionSaveArea;
  int16_t top = b.top;
  uint16_t row = b.address;
  const uint16_t width = b.width;
  uint16_t rows = b.rows;
  const bool single = one_window();
  if (single && pass != BlockPass::masks) {
    // The rows in bank 0 plane by plane; those in bank 1 share the area's bank.
    const uint16_t upper = top >= kBankRows ? 0 : rows_before_bank_1(top, rows);
    if (upper != 0) {
      // Save: from the screen (bank 0) to the area (bank 1); restore: back.
      PlaneCopy c = pass == BlockPass::save ? PlaneCopy{row, kRowBytes, area, width, width, upper, 0}
                                            : PlaneCopy{area, width, row, kRowBytes, width, upper, 1};
      copy_by_planes(c);
      row = static_cast<uint16_t>(row + upper * kRowBytes);
      area = static_cast<uint16_t>(area + upper * width);
      rows = static_cast<uint16_t>(rows - upper);
      top = kBankRows;
    }
    if (rows == 0) return preset_latch_copy();
  }
  if (pass != BlockPass::masks) preset_latch_copy();
  program_bank(static_cast<uint8_t>(as_unsigned(top) >> 9));  // afresh, whatever the cache says
  if (!single) {
    if (pass == BlockPass::save) select_write_bank_1();
    if (pass == BlockPass::restore) select_read_bank_1();
  }
  do {
    // Both offsets step along the row: the screen's, and the area's for a copy.
    uint16_t from = pass == BlockPass::restore ? area : row;
    uint16_t to = pass == BlockPass::save ? area : row;
    uint16_t word = pass == BlockPass::masks ? *mask_words++ : 0;
    for (uint16_t k = width; k != 0; --k) {
      // In write mode 1 the read loads the latches with all four planes of
      // the byte read and the write stores them, whatever value it carries.
      (void)hw::window_read(from++);
      hw::window_write(to++, static_cast<uint8_t>(word));
      word = static_cast<uint16_t>(word >> 8);
    }
    area = static_cast<uint16_t>(area + width);
    row = static_cast<uint16_t>(row + kRowBytes);
    if (row < kRowBytes && rows != 1) select_bank(1);  // from row 511 to row 512
  } while (--rows != 0);
}

void restore_block(const SavedBlock& b) {
  walk_block(b, BlockPass::restore, nullptr);
  preset_mode0_or();
  invalidate_bank();
}

}  // namespace vgw
