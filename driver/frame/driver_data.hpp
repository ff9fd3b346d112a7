// All of the driver's mutable state, in one object whose initial values are
// those of the freshly loaded image.
#pragma once

#include "frame/colour_model.hpp"
#include "frame/draw_state.hpp"
#include "raster/adapter_state.hpp"

namespace vgw {

struct DriverData {
  DrawState state;
  SavedState saved;
  ColourTable colour_remap = IdentityRemap;
  AdapterState adapter;
};

extern constinit DriverData g_driver;

}  // namespace vgw
