// The graphics cursor as the host shows, moves and hides it: the arrow, or a
// crosshair inverted with invert_rect.
#pragma once

#include <stdint.h>

namespace vgw {

// Removes a drawn cursor; if show is not 0, draws it at world point (x, y) in
// the current style.
void place_cursor(uint8_t show, int16_t x, int16_t y);

// Hides the cursor, as place_cursor (0, 0, 0) does, then makes style (0
// arrow, else crosshair) and size (the crosshair's half arm, world units)
// current.
void set_cursor_style(uint8_t style, int16_t size);

// Removes the cursor if it is drawn, in the style it was drawn in.
void hide_cursor();

// Inverts a vertical and a horizontal arm of 2 cursor_size + 1 world units
// through (cursor_x, cursor_y), clipped and mapped by invert_rect; inverting
// them again removes them. Size 0 draws nothing.
void draw_crosshair();

}  // namespace vgw
