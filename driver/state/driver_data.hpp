// All of the driver's mutable state, in one object whose initial values are
// those of the freshly loaded image.
#pragma once

#include "state/colour_model.hpp"
#include "state/draw_state.hpp"
#include "state/adapter_state.hpp"
#include "state/save_records.hpp"

namespace vgw {

struct DriverData {
  DrawState state;
  SavedState saved;
  ColourTable colour_remap = IdentityRemap;
  AdapterState adapter;
  ArrowSave arrow_save;
  RegionSave region_save;
  VesaWindows vesa;
};

// Both builds lay the record out alike (8- and 16-bit fields only, no hidden
// padding), so that the hosts can read it out of either.
static_assert(sizeof(DrawState) == 48 && sizeof(SavedState) == 20 && sizeof(AdapterState) == 4 &&
                  sizeof(VesaWindows) == 8 &&
                  sizeof(SavedBlock) == 8,
              "the state record has no hidden padding");

extern constinit DriverData g_driver;

}  // namespace vgw
