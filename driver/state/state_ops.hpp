// The table operations that set and query the drawing state. None of them
// touches the screen or the adapter.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

inline hw::FarPtr get_scratch_buffer() { return g_driver.state.scratch; }
void get_extents(hw::FarPtr max_x, hw::FarPtr max_y);
uint8_t get_colour();
void set_colour(uint16_t colour_word);
void set_window(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
void set_origin(int16_t x, int16_t y);
void save_state();
void restore_state();
// Inline: the operations built on them move the CurrentPoint with two stores.
inline void move_to(int16_t x, int16_t y) {
  g_driver.state.cur_x = x;
  g_driver.state.cur_y = y;
}
inline void move_rel(int16_t dx, int16_t dy) {
  DrawState& s = g_driver.state;
  s.cur_x = add16(s.cur_x, dx);
  s.cur_y = add16(s.cur_y, dy);
}
void highlight_mode();
void normal_mode();
void xor_mode();

}  // namespace vgw
