#include "areas/rectangles.hpp"

#include "coords/scale.hpp"
#include "raster/adapter.hpp"
#include "raster/primitives.hpp"

namespace vgw {

namespace {

// Each row of the screen rectangle from top to bottom as a span under the
// function `function`, switching to bank 1 once where the rows cross 512.
void span_rows(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t function) {
  (void)frame_address(left, top);
  const SpanShape shape = span_shape(left, right, function);
  uint16_t row = RowTable(top);
  walk_rows_down(top, static_cast<uint16_t>(bottom - top + 1), [&] {
    write_span_row(row, shape);
    row = static_cast<uint16_t>(row + kRowBytes);
  });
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
  int16_t left = max16(static_cast<int16_t>(x1 - s.win_xmin), 0);
  int16_t right = static_cast<int16_t>(min16(x2, s.win_xmax) - s.win_xmin);
  if (y1 > y2 || y1 > s.win_ymax || y2 < s.win_ymin) return;
  int16_t top = max16(static_cast<int16_t>(y1 - s.win_ymin), 0);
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
