// |v| of a 16-bit value, unsigned so that -32768 has one: 32768.
#pragma once

#include <stdint.h>

#include "state/int16.hpp"

namespace vgw {

inline uint16_t magnitude(int16_t v) {
  return v < 0 ? static_cast<uint16_t>(-v) : as_unsigned(v);
}

}  // namespace vgw
