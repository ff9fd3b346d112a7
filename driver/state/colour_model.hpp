// Host colour -> ColourRemap -> colour -> HardwareColourMap -> plane mask.
#pragma once

#include <stdint.h>

namespace vgw {

struct ColourTable {
  uint8_t entry[16];
};

inline constexpr ColourTable IdentityRemap{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

// The identity with 7 and 8 exchanged: the planes that draw each remapped colour.
inline constexpr ColourTable HardwareColourMap{
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};

}  // namespace vgw
