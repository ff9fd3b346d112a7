#include "areas/rectangles.hpp"

#include "coords/scale.hpp"
#include "raster/adapter.hpp"
#include "raster/primitives.hpp"

namespace vgw {

namespace {

// Whole bytes under XOR from which on the rectangle's rows are written back
// in read mode 1 with a string move: below it, saving and restoring the two
// registers costs more than the move saves.
constexpr uint32_t kWriteBackFrom = 16;

// Each row of the screen rectangle from top to bottom as a span under the
// function `function`, switching to bank 1 once where the rows cross 512.
void span_rows(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t function) {
  (void)frame_address(left, top);
  SpanShape shape = span_shape(left, right, function);
  const uint16_t rows = static_cast<uint16_t>(bottom - top + 1);
  const bool write_back = shape.how == kLatchedWhole && uint32_t{shape.whole} * rows >= kWriteBackFrom;
  SavedReadMode saved{};
  if (write_back) shape.how = kWriteBack, saved = begin_read_all_ones();
  // Row 511 ends at offset 0xFFFF: the offset after it is row 512's in bank 1.
  const uint16_t part = rows_before_bank_1(top, rows);
  const uint16_t row = write_span_rows(RowTable(top), part, shape);
  if (part != rows) {
    select_bank(1);
    (void)write_span_rows(row, static_cast<uint16_t>(rows - part), shape);
  }
  if (write_back) end_read_all_ones(saved);
}

void clear_routine(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  preset_and_all_planes();
  if (left == right) {
    vertical_run(left, top, bottom, static_cast<uint8_t>(~PixelBit.mask[left & 7]));
  } else {
    span_rows(left, top, right, bottom, kRasterAnd);
  }
  preset_mode0_or();
}

void invert_routine(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  preset_xor();
  preset_all_planes();
  if (left == right) {
    vertical_run(left, top, bottom, PixelBit.mask[left & 7]);
  } else {
    span_rows(left, top, right, bottom, kRasterXor);
  }
  preset_mode0_or();
}

void fill_routine(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (left == right) {
    draw_segment(left, top, right, bottom);
    return;
  }
  apply_colour();
  span_rows(left, top, right, bottom, g_driver.state.raster_op);
}

using RectRoutine = void (*)(int16_t, int16_t, int16_t, int16_t);

// The three rectangle routines, in the order clear, invert, fill.
constexpr RectRoutine kRectRoutines[3] = {clear_routine, invert_routine, fill_routine};
enum RectSelector : uint8_t { kClear = 0, kInvert = 1, kFill = 2 };

int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }

// The shared body: intersect with the window, map the corners, draw.
void rectangle(RectSelector which, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const DrawState& s = g_driver.state;
  if (x1 > x2 || x1 > s.win_xmax || x2 < s.win_xmin) return;
  // The corner is raised to the window's edge before the subtraction: x1 -
  // win_xmin would wrap for a corner more than 32767 units beyond the edge.
  int16_t left = static_cast<int16_t>(max16(x1, s.win_xmin) - s.win_xmin);
  int16_t right = static_cast<int16_t>(min16(x2, s.win_xmax) - s.win_xmin);
  if (y1 > y2 || y1 > s.win_ymax || y2 < s.win_ymin) return;
  int16_t top = static_cast<int16_t>(max16(y1, s.win_ymin) - s.win_ymin);
  int16_t bottom = static_cast<int16_t>(min16(y2, s.win_ymax) - s.win_ymin);
  left = static_cast<int16_t>(scaled(left) + s.org_x);
  right = static_cast<int16_t>(scaled(right) + s.org_x);
  top = static_cast<int16_t>(scaled(top) + s.org_y);
  bottom = static_cast<int16_t>(scaled(bottom) + s.org_y);
  // A window or origin that maps beyond the screen is cut to the screen, so no
  // row below 767 (the off-screen area) and no column beyond 1023 is reached.
  left = max16(left, 0);
  top = max16(top, 0);
  right = min16(right, kScreenWidth - 1);
  bottom = min16(bottom, kScreenHeight - 1);
  if (left > right || top > bottom) return;
  kRectRoutines[which](left, top, right, bottom);
}

}  // namespace

void clear_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { rectangle(kClear, x1, y1, x2, y2); }
void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { rectangle(kFill, x1, y1, x2, y2); }
void invert_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { rectangle(kInvert, x1, y1, x2, y2); }

}  // namespace vgw
