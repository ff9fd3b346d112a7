// The driver's only contact with the adapter: the bank register or VESA
// window, the VGA registers it programs, and the latched write by which every
// byte is drawn.
#pragma once

#include <stdint.h>

#include "state/driver_data.hpp"
#include "platform/hw.hpp"
#include "raster/frame_layout.hpp"

namespace vgw {

inline constexpr uint16_t kSequencerPort = 0x3C4;
inline constexpr uint16_t kGraphicsPort = 0x3CE;
inline constexpr uint8_t kMapMaskIndex = 2;
inline constexpr uint8_t kFunctionIndex = 3;
inline constexpr uint8_t kReadMapIndex = 4;
inline constexpr uint8_t kModeIndex = 5;
inline constexpr uint8_t kDontCareRegister = 7;
inline constexpr uint8_t kModeReadsCompare = 0x08;  // in the mode register
inline constexpr uint8_t kBankRegisterIndex = 0xB2;
inline constexpr uint8_t kRasterAnd = 0x08;

// Maps bank b in both directions: the ATI bank register, or the VESA window
// (both windows where reads and writes have one each). The seam's line walk
// (hw::line_draw) calls it by its C name.
extern "C" void vgw_program_bank(uint8_t b);
inline void program_bank(uint8_t b) { vgw_program_bank(b); }
// A VESA card whose one window both reads and writes: no copy can read one
// bank while it writes the other.
bool one_window();

// Maps bank b (0 or 1) for reading and writing; the port is touched only when
// the cached bank differs.
inline void select_bank(uint8_t b) {
  if (g_driver.adapter.bank != b) program_bank(b);
}
inline void invalidate_bank() { g_driver.adapter.bank = kBankUnknown; }
void select_write_bank_1();
void select_read_bank_1();

// Selects the bank of row y and returns the window offset of pixel (x, y)'s byte.
inline uint16_t frame_address(int16_t x, int16_t y) {
  select_bank(bank_of_row(y));
  return static_cast<uint16_t>(RowTable(y) + (static_cast<uint16_t>(x) >> 3));
}

// Read first, to load the latches with the byte's four planes; then write.
inline void latched_write(uint16_t offset, uint8_t data) {
  hw::window_read_then_write(offset, data);
}

inline void set_graphics(uint8_t index, uint8_t value) {
  hw::port_out_pair(kGraphicsPort, index, value);
}
inline void set_map_mask(uint8_t planes) { hw::port_out_pair(kSequencerPort, kMapMaskIndex, planes); }

inline void apply_colour() {
  set_map_mask(g_driver.state.plane_mask);
  set_graphics(kFunctionIndex, g_driver.state.raster_op);
}
inline void preset_xor() { set_graphics(kFunctionIndex, kRasterXor); }
inline void preset_all_planes() { set_map_mask(0x0F); }
inline void preset_mode0_or() {
  set_graphics(kModeIndex, 0);
  set_graphics(kFunctionIndex, kRasterOr);
}
inline void preset_latch_copy() {
  set_graphics(kModeIndex, 1);
  set_map_mask(0x0F);
}
inline void preset_and_all_planes() {
  set_graphics(kModeIndex, 0);
  set_graphics(kFunctionIndex, kRasterAnd);
  set_map_mask(0x0F);
}

// The rows a downward walk of `count` rows from row y writes before it crosses
// into bank 1; walks split there so that no row pays for the bank test.
inline uint16_t rows_before_bank_1(int16_t y, uint16_t count) {
  if (y >= kBankRows) return count;
  const uint16_t left = static_cast<uint16_t>(kBankRows - y);
  return left < count ? left : count;
}

// Calls `row` once for each of `count` rows walked downwards from row y,
// mapping bank 1 once between rows 511 and 512; `row` draws its row and
// advances its offset by 128, which wraps from row 511 to row 512 by itself.
template <class Row>
inline void walk_rows_down(int16_t y, uint16_t count, Row row) {
  const uint16_t part = rows_before_bank_1(y, count);
  for (uint16_t n = part; n != 0; --n) row();
  if (part == count) return;
  select_bank(1);
  for (uint16_t n = static_cast<uint16_t>(count - part); n != 0; --n) row();
}

// How the whole bytes of a span are written.
enum WholeBytes : uint8_t {
  kStoreWhole,    // plain writes: OR with 0xFF or AND with 0x00, whatever the latches hold
  kLatchedWhole,  // a latched write each (XOR)
  kWriteBack,     // each read and written back, under read_all_ones (XOR over many bytes)
};

// How the bytes of a span from column left to right (left <= right, both on
// the screen) are written under the function select value `function` (OR,
// XOR or AND): a first and a last byte that only part of the span covers get
// a latched write of their mask (its complement under AND, so that the span
// is cleared); the whole bytes between get the data 0xFF (0x00 under AND). A
// whole byte under OR or AND comes out the same whatever the latches hold, so
// it is written without the read; under XOR it needs its latches. `how` is
// WholeBytes.
using SpanShape = hw::SpanShape;
static_assert(kStoreWhole == 0 && kLatchedWhole == 1 && kRasterAnd == 0x08 && kRasterOr == 0x10);

inline SpanShape span_shape(int16_t left, int16_t right, uint8_t function) {
  SpanShape s;
  hw::span_shape(s, left, right, function);
  return s;
}

// Writes `rows` rows of a span from the row at window offset `row` down, 128
// bytes apart, in the bank that is mapped; returns the offset of the row
// after the last. Rows may cross from row 511 to row 512 only between calls.
inline uint16_t write_span_rows(uint16_t row, uint16_t rows, const SpanShape& shape) {
  return hw::span_rows(row, rows, shape);
}

// Read mode 1 with every plane's colour "don't care": each read of the window
// then returns 0xFF and loads the latches, so that a byte written back with
// the value read gets a latched write of 0xFF. The mode and colour don't care
// registers are read first and put back by end_read_all_ones, which then
// rewrites the function select with XOR, the last register the drawing had
// loaded.
struct SavedReadMode {
  uint8_t mode;
  uint8_t dont_care;
};
SavedReadMode begin_read_all_ones();
void end_read_all_ones(SavedReadMode saved);

// One row's span from column left to right at the row's offset `row`.
inline void write_span(uint16_t row, int16_t left, int16_t right, uint8_t function) {
  const SpanShape shape = span_shape(left, right, function);
  (void)write_span_rows(row, 1, shape);
}

}  // namespace vgw
