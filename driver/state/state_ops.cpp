/*
 * Setters and getters over the single g_driver record, which drawing code reads directly. A colour
 * passes through the remap table to a plane mask, and the mode functions swap that table and the
 * raster operation. Save and restore copy colour, scale, position, window and origin, but neither
 * mode nor remap.
 */
#include "state/state_ops.hpp"

#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

void get_extents(hw::FarPtr max_x, hw::FarPtr max_y) {
  hw::far_write16(max_x, as_unsigned(screen_max_x));
  hw::far_write16(max_y, as_unsigned(screen_max_y));
}

uint8_t get_colour() { return g_driver.state.colour; }

void set_colour(uint16_t colour_word) {
  const uint8_t v = low_byte(colour_word);
  // Out-of-range values leave the previous colour and mask in force.
  if (v > 15) return;
  DrawState& s = g_driver.state;
  s.colour = g_driver.colour_remap.entry[v];
  // With the identity remap, 7 gives colour 7 but mask 8.
  s.plane_mask = HardwareColourMap.entry[s.colour & 15];
}

void set_window(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  DrawState& s = g_driver.state;
  s.win_xmin = xmin;
  s.win_ymin = ymin;
  s.win_xmax = xmax;
  s.win_ymax = ymax;
}

void set_origin(int16_t x, int16_t y) {
  g_driver.state.org_x = x;
  g_driver.state.org_y = y;
}

// There is one slot, so a second save overwrites the first.
void save_state() {
  const DrawState& s = g_driver.state;
  SavedState& c = g_driver.saved;
  c.saved_colour = s.colour;
  c.saved_scale = s.scale;
  c.saved_x = s.cur_x;
  c.saved_y = s.cur_y;
  c.saved_xmin = s.win_xmin;
  c.saved_ymin = s.win_ymin;
  c.saved_xmax = s.win_xmax;
  c.saved_ymax = s.win_ymax;
  c.saved_org_x = s.org_x;
  c.saved_org_y = s.org_y;
}

void restore_state() {
  const SavedState& c = g_driver.saved;
  // The colour is re-derived under the mode in force now, not the mode of the save.
  set_colour(c.saved_colour);
  DrawState& s = g_driver.state;
  s.scale = c.saved_scale;
  s.cur_x = c.saved_x;
  s.cur_y = c.saved_y;
  s.win_xmin = c.saved_xmin;
  s.win_ymin = c.saved_ymin;
  s.win_xmax = c.saved_xmax;
  s.win_ymax = c.saved_ymax;
  s.org_x = c.saved_org_x;
  s.org_y = c.saved_org_y;
}

void highlight_mode() {
  ColourTable& remap = g_driver.colour_remap;
  // Starts at 1 so that colour 0 still maps to 0.
  for (uint8_t i = 1; i < 16; ++i) remap.entry[i] = IdentityRemap.entry[15];
  g_driver.state.plane_mask = HardwareColourMap.entry[15];
  g_driver.state.raster_op = kRasterXor;
}

// The plane mask keeps its value until the next set_colour.
void normal_mode() {
  g_driver.state.raster_op = kRasterOr;
  g_driver.colour_remap = IdentityRemap;
}

void xor_mode() {
  // Must come first, since it sets the raster operation to OR.
  normal_mode();
  g_driver.state.raster_op = kRasterXor;
}

}  // namespace vgw
