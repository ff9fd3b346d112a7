// The graphics cursor as the host shows, moves and hides it: the arrow, or a
// crosshair inverted with invert_rect.
#pragma once

#include <stdint.h>

namespace vgw {

// Removes a drawn cursor; if show is not 0, draws it at world point (x, y) in
// the current style.
void place_cursor(uint8_t show, int16_t x, int16_t y);

// Hides the cursor, then makes style (0 arrow, else crosshair) and size (the
// crosshair's half arm, world units) current.
void set_cursor_style(uint8_t style, int16_t size);

// Inverts a vertical and a horizontal arm of 2 size + 1 world units through
// (x, y); inverting them again removes them. Size 0 draws nothing.
void draw_crosshair(int16_t x, int16_t y, int16_t size);

}  // namespace vgw
