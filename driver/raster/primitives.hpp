// Drawing in screen pixels: single pixels, solid segments and dashed segments,
// each byte changed by a latched write with the current colour and raster op.
#pragma once

#include <stdint.h>

namespace vgw {

void begin_plot();
void plot_pixel(int16_t x, int16_t y);
void plot_coloured_pixel(int16_t x, int16_t y);
void draw_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_dashed_segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// One latched write of `mask` per row from y1 to y2 (y1 <= y2, on the screen)
// in the byte column of x, 128 bytes apart, switching to bank 1 at row 512.
void vertical_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask);

}  // namespace vgw
