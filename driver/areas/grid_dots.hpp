// Single pixels in bulk: the lattice of grid dots over the window, and point
// lists in world units, each point clipped to the window on its own.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// Dots spacing / scale pixels apart, from the screen image of the window's
// corner moved by (x_offset, y_offset) / scale, as many across and down as
// the window's world size less the offset holds spacings, plus one. Dots off
// the screen are skipped; a spacing of 0 draws nothing.
void grid_dots_offset(uint16_t spacing, int16_t x_offset, int16_t y_offset);
inline void grid_dots(uint16_t spacing) {
  grid_dots_offset(spacing, 0, 0);
}

// Plots pair 0 of the PointList, then pair 0 plus each later pair, up to
// `count` pairs or a (0, 0) pair after pair 0; points outside the window are
// skipped. The CurrentPoint is the same afterwards. At most one segment's
// worth of pairs (16,384) is read, the offsets wrapping within its segment.
void plot_points(int16_t count, hw::FarPtr list);

}  // namespace vgw
