// The entry routine the host calls once after loading and relocating the image.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline constexpr uint16_t kHostMagicColours = 0xA55A;     // wants the colour count only
inline constexpr uint16_t kHostMagicColoursAlt = 0xA55B;  // colour count, then resize and notice
inline constexpr uint16_t kDriverCode = 13;
inline constexpr uint16_t kTableOffset = 0x73;

// HostInfoBlock field offsets.
inline constexpr uint16_t kInfoDriverCode = 0;
inline constexpr uint16_t kInfoTableOffset = 2;
inline constexpr uint16_t kInfoTableSegment = 4;
inline constexpr uint16_t kInfoHostMagic = 6;
inline constexpr uint16_t kInfoColourCount = 8;

uint16_t driver_entry(hw::FarPtr info);

}  // namespace vgw
