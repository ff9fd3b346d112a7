// The table operations that set and query the drawing state. None of them
// touches the screen or the adapter.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"
#include "state/driver_data.hpp"

namespace vgw {

inline hw::FarPtr get_scratch_buffer() { return g_driver.state.scratch; }
void get_extents(hw::FarPtr max_x, hw::FarPtr max_y);
uint8_t get_colour();
void set_colour(uint16_t colour_word);
void set_window(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
void set_origin(int16_t x, int16_t y);
void save_state();
void restore_state();
void move_to(int16_t x, int16_t y);
void move_rel(int16_t dx, int16_t dy);
void highlight_mode();
void normal_mode();
void xor_mode();

}  // namespace vgw
