#include "cursor/cursor.hpp"

#include "areas/rectangles.hpp"
#include "coords/scale.hpp"
#include "cursor/arrow_cursor.hpp"
#include "raster/frame_layout.hpp"
#include "state/int16.hpp"

namespace vgw {

void draw_crosshair() {
  const DrawState& s = g_driver.state;
  const int16_t x = s.cursor_x, y = s.cursor_y, size = s.cursor_size;
  if (size == 0) return;
  invert_rect(x, sub16(y, size), x, add16(y, size));
  invert_rect(sub16(x, size), y, add16(x, size), y);
}

void hide_cursor() {
  DrawState& s = g_driver.state;
  if (s.cursor_visible == 0) return;
  if (s.cursor_style != 0) {
    draw_crosshair();
  } else {
    remove_arrow();
  }
  s.cursor_visible = 0;
}

void place_cursor(uint8_t show, int16_t x, int16_t y) {
  DrawState& s = g_driver.state;
  hide_cursor();
  if (show == 0) return;
  if (s.cursor_style != 0) {
    s.cursor_x = x;
    s.cursor_y = y;
    draw_crosshair();
    s.cursor_visible = 1;
    return;
  }
  // No arrow left of or above the window; the right and bottom edges are not
  // tested.
  const int16_t ox = sub16(x, s.win_xmin);
  const int16_t oy = sub16(y, s.win_ymin);
  if (ox < 0 || oy < 0) return;
  const int16_t sx = add16(scaled(ox), s.org_x);
  const int16_t sy = add16(scaled(oy), s.org_y);
  // The whole arrow's width on the screen and its hot spot above the last
  // row; an origin that puts the hot spot left of column 0 or above row 0
  // fails these unsigned tests too, so nothing is drawn off the screen.
  if (as_unsigned(sx) > static_cast<uint16_t>(screen_max_x - 7) ||
      as_unsigned(sy) >= static_cast<uint16_t>(screen_max_y)) {
    return;
  }
  // Never over row 767: at sy = 766 a single row is drawn.
  const int16_t below = static_cast<int16_t>(screen_max_y - sy);
  draw_arrow(static_cast<uint8_t>(below < kArrowRows ? below : kArrowRows), sx, sy);
  s.cursor_visible = 1;
}

void set_cursor_style(uint8_t style, int16_t size) {
  hide_cursor();
  g_driver.state.cursor_style = style;
  g_driver.state.cursor_size = size;
}

}  // namespace vgw
