// Byte n of host memory or of a driver block from a far pointer on, the
// offset wrapping within the segment as the processor's own offsets do.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline hw::FarPtr bytes_in(hw::FarPtr p, uint16_t n) {
  return hw::FarPtr{static_cast<uint16_t>(p.offset + n), p.segment};
}

}  // namespace vgw
