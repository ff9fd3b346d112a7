// Raster standing on the ground is fine; raster reaching up into text is not.
#pragma once

#include "state/driver_data.hpp"
#include "text/bitmap_text.hpp"
