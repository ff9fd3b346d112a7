#include "text/bitmap_text.hpp"

#include "state/driver_data.hpp"
#include "state/identity_text.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"
#include "raster/adapter.hpp"
#include "text/bitmap_font.hpp"

namespace vgw {

namespace {

constexpr char kVersionText[] = "   V4.02   12-FEB-91\r\n";
constexpr int16_t kBannerRow = 28;  // the banner's glyph rows are 21 to 28
constexpr int16_t kCellWidth = 8;
constexpr uint8_t kMaxCharacters = 255;
constexpr uint8_t kOverbarBit = 0x80;
constexpr uint8_t kNoBits[kGlyphRows] = {};

// One row of a cell split over two bytes: the bits shifted out of the first
// byte land in the second.
inline void write_split_row(uint16_t offset, uint8_t bits, uint8_t shift) {
  latched_write(offset, static_cast<uint8_t>(bits >> shift));
  latched_write(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(bits << (8 - shift)));
}

// One banner string from column sx on, eight columns a character; control
// characters take a blank cell.
void draw_banner_text(const char* text, int16_t& sx, GlyphRun& run) {
  for (;; ++text) {
    const uint8_t c = static_cast<uint8_t>(*text & 0x7F);
    if (c == 0) return;
    if (c >= kFirstGlyph) draw_glyph(c, sx, kBannerRow, run);
    sx = static_cast<int16_t>(sx + kCellWidth);
  }
}

// Byte-aligned cells from column sx on, all on the screen with their rows and
// overbar rows in the bank of row sy: the colour and the bank once for the
// string, then each cell's rows and overbar as draw_glyph writes them, one
// byte column to the right each. Compiled for speed: the commonest text.
__attribute__((optimize("O2"))) void draw_aligned_cells(HostString s, uint8_t k, uint8_t end,
                                                        int16_t sx, int16_t sy) {
  apply_colour();
  uint16_t offset = frame_address(sx, sy);
  const bool bar_on_screen = sy - (kGlyphRows - 1) - 3 >= 0;
  for (; k < end; ++k, ++offset) {
    const uint8_t code = char_at(s, k), g = static_cast<uint8_t>(code & 0x7F);
    if (g < kFirstGlyph) continue;
    const uint8_t* const bits = bitmap_glyph(g);
#pragma GCC unroll 8
    for (uint8_t i = 0; i < kGlyphRows; ++i)
      latched_write(static_cast<uint16_t>(offset - i * kRowBytes), bits[i]);
    if ((code & kOverbarBit) && bar_on_screen)
      latched_write(static_cast<uint16_t>(offset - (kGlyphRows - 1 + 3) * kRowBytes), 0xFF);
  }
}

}  // namespace

HostString to_counted_string(int16_t max_len, hw::FarPtr string) {
  uint8_t limit = 0;
  if (max_len >= 0) {
    limit = max_len >= kMaxCharacters - 1 ? kMaxCharacters : static_cast<uint8_t>(max_len + 1);
  }
  HostString s{string, 0};
  while (s.count < limit && char_at(s, s.count) != 0) ++s.count;
  return s;
}

// Compiled for speed: this is the per-row loop of all bitmap text.
__attribute__((optimize("O2"))) void draw_glyph(uint8_t code, int16_t sx, int16_t sy, GlyphRun& run) {
  // Nothing clips text against the screen, so a cell that would not lie
  // wholly on it is left out: its rows would otherwise wrap into other rows
  // or reach the off-screen area below row 767.
  if (as_unsigned(sx) > kScreenWidth - kCellWidth ||
      as_unsigned(sub16(sy, kGlyphRows - 1)) > kScreenHeight - kGlyphRows) {
    return;
  }
  // The colour and raster operation, once for the string: nothing between its
  // glyphs writes those registers.
  if (!run.loaded) apply_colour(), run.loaded = true;
  uint16_t offset = frame_address(sx, sy);
  const uint8_t g = static_cast<uint8_t>(code & 0x7F);
  const uint8_t shift = static_cast<uint8_t>(sx & 7);
  // Bottom row first, walking up 128 bytes a row. Only the step from row 512
  // to row 511 wraps the offset, to row 511's offset in bank 0, which it maps;
  // a cell wholly in one bank is written without the test.
  const bool one_bank = sy < kBankRows || sy - (kGlyphRows - 1) >= kBankRows;
  if (shift == 0 && one_bank) {
    if (g < kFirstGlyph) return;
    const uint8_t* const bits = bitmap_glyph(g);
#pragma GCC unroll 8
    for (uint8_t i = 0; i < kGlyphRows; ++i)
      latched_write(static_cast<uint16_t>(offset - i * kRowBytes), bits[i]);
  } else if (shift != 0 && (sy < kBankRows || sy - (kGlyphRows - 1) - 2 >= kBankRows)) {
    // A split cell in one bank with its overbar's row writes its left parts
    // with the bits the cell before shifted into this byte column (disjoint
    // from them, so that one write of both is the two writes), and keeps its
    // own for the next cell: the cells that reach the screen are
    // consecutive. A blank cell writes only what it was carried.
    hw::window_carry_cell(offset, g < kFirstGlyph ? kNoBits : bitmap_glyph(g), shift, run.carry);
    run.carried = static_cast<uint16_t>(offset + 1);
    if (g < kFirstGlyph) return;
  } else {
    if (g < kFirstGlyph) return;
    const uint8_t* bits = bitmap_glyph(g);
    const uint8_t* const top = bits + (kGlyphRows - 1);
    for (;; offset = static_cast<uint16_t>(offset - kRowBytes)) {
      if (shift == 0) {
        latched_write(offset, *bits);
      } else {
        write_split_row(offset, *bits, shift);
      }
      if (bits++ == top) break;
      if (offset < kRowBytes) select_bank(0);
    }
  }
  if (!(code & kOverbarBit)) return;
  // The overbar lies two rows above the top row when the cell straddles two
  // bytes, three when it is byte-aligned; a row above the screen is left out.
  // Addressing its row maps the bank that walking up to it would.
  const int16_t bar_row = static_cast<int16_t>(sy - (kGlyphRows - 1) - (shift ? 2 : 3));
  if (bar_row < 0) return;
  offset = frame_address(sx, bar_row);
  if (shift == 0) {
    latched_write(offset, 0xFF);
  } else {
    write_split_row(offset, 0xFF, shift);
  }
}

void draw_bitmap_string(HostString s) {
  const DrawState& st = g_driver.state;
  if (st.scale != 1 || s.count == 0) return;
  const int16_t x = st.cur_x, y = st.cur_y;
  // The string's extent and its rows are tested once, in full-width
  // arithmetic so that no sum wraps round.
  const int32_t from_left = static_cast<int32_t>(st.win_xmin) - x;
  const int32_t to_right = static_cast<int32_t>(st.win_xmax) - x;
  if (static_cast<int32_t>(s.count) * kCellWidth < from_left || to_right < 0 || y > st.win_ymax ||
      static_cast<int32_t>(y) - (kGlyphRows - 1) < st.win_ymin) {
    return;
  }
  // Cells starting left of the window are skipped and stay empty; the first
  // cell whose x + 8 lies beyond win_xmax ends the string.
  const int32_t first = from_left > 0 ? (from_left + kCellWidth - 1) >> 3 : 0;
  int32_t end = to_right >> 3;
  if (end > s.count) end = s.count;
  int16_t sx = add16(add16(sub16(x, st.win_xmin), st.org_x), static_cast<int16_t>(first << 3));
  const int16_t sy = add16(sub16(y, st.win_ymin), st.org_y);
  // A byte-aligned run wholly on the screen, in one bank with its overbar
  // rows, takes the string-level loop: each cell would pass draw_glyph's
  // tests and map the same bank.
  if ((sx & 7) == 0 && first < end &&
      static_cast<int32_t>(as_unsigned(sx)) + ((end - 1 - first) << 3) <= kScreenWidth - kCellWidth &&
      as_unsigned(sub16(sy, kGlyphRows - 1)) <= kScreenHeight - kGlyphRows &&
      (sy < kBankRows || sy - (kGlyphRows - 1) - 3 >= kBankRows)) {
    draw_aligned_cells(s, static_cast<uint8_t>(first), static_cast<uint8_t>(end), sx, sy);
    return;
  }
  GlyphRun run;
  for (int32_t k = first; k < end; ++k, sx = add16(sx, kCellWidth)) {
    draw_glyph(char_at(s, static_cast<uint8_t>(k)), sx, sy, run);
  }
  // The last split cell's carried bits, in the bank its rows left mapped.
  if (run.carried != 0) hw::window_carry_cell(run.carried, kNoBits, 1, run.carry);
}

void place_text(bool relative, int16_t x, int16_t y) {
  if (relative) {
    move_rel(x, y);
  } else {
    move_to(x, y);
  }
}

void text_entry(bool relative, hw::FarPtr string, int16_t x, int16_t y) {
  const HostString s = counted_string(string);
  place_text(relative, x, y);
  draw_bitmap_string(s);
}

void text_cstr_entry(bool relative, int16_t max_len, hw::FarPtr string, int16_t x, int16_t y) {
  place_text(relative, x, y);
  // At any divisor but 1 the string is not even read.
  if (g_driver.state.scale != 1) return;
  draw_bitmap_string(to_counted_string(max_len, string));
}

void show_banner() {
  int16_t sx = 0;
  GlyphRun run;
  draw_banner_text(vgw_device_name, sx, run);
  draw_banner_text(kVersionText, sx, run);
}

}  // namespace vgw
