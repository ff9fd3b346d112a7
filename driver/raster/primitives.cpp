#include "raster/primitives.hpp"

#include "raster/adapter.hpp"

namespace vgw {

void vertical_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask) {
  uint16_t offset = frame_address(x, y1);
  walk_rows_down(y1, static_cast<uint16_t>(y2 - y1 + 1), [&] {
    latched_write(offset, mask);
    offset = static_cast<uint16_t>(offset + kRowBytes);
  });
}

namespace {

bool segment_on_screen(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return on_screen(x1, y1) && on_screen(x2, y2);
}

}  // namespace

void begin_plot() { apply_colour(); }

void plot_pixel(int16_t x, int16_t y) {
  if (!on_screen(x, y)) return;
  latched_write(frame_address(x, y), PixelBit.mask[x & 7]);
}

void plot_coloured_pixel(int16_t x, int16_t y) {
  apply_colour();
  plot_pixel(x, y);
}

void draw_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Off-screen endpoints never reach video memory: such a segment is dropped.
  if (!segment_on_screen(x1, y1, x2, y2)) return;
  apply_colour();
  if (y1 == y2) {
    if (x1 > x2) {
      const int16_t t = x1; x1 = x2; x2 = t;
    }
    (void)frame_address(x1, y1);
    write_span(RowTable(y1), x1, x2, g_driver.state.raster_op);
    return;
  }
  if (x1 == x2) {
    if (y1 > y2) {
      const int16_t t = y1; y1 = y2; y2 = t;
    }
    vertical_run(x1, y1, y2, PixelBit.mask[x1 & 7]);
    return;
  }
  // Bresenham, walked in the seam: an x-major segment as runs of pixels that
  // share a row, each byte a run touches written once (each pixel of a line
  // is distinct, so under OR and XOR alike the bytes come out as pixel by
  // pixel), a y-major or 45-degree one a pixel a row.
  hw::line_draw(x1, y1, x2, y2, false, g_driver.adapter.bank);
}

void draw_dashed_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!segment_on_screen(x1, y1, x2, y2)) return;
  apply_colour();
  // The same walk; pixels 0 and 1 of every 4 from the end it starts at are
  // drawn, which an x-major walk applies as a mask on each byte.
  hw::line_draw(x1, y1, x2, y2, true, g_driver.adapter.bank);
}

}  // namespace vgw
