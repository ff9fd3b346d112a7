// The mode switch into the 1024 x 768 16-colour planar frame, and the choice
// of how its banks are reached.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kAtiMode = 0x55;

// The video ROM carries ATI's signature, "761295520" at C000:0031.
bool ati_rom();

// Where the video ROM carries ATI's signature: BIOS mode 0x55 and the ATI
// bank register. Otherwise, if the VESA BIOS offers mode 0x104 with windows
// the driver can use, that mode and its window; the VESA BIOS's blocks are
// filled in the ScratchBuffer (`scratch`, 0 when there is none: then no VESA
// BIOS is asked). Otherwise mode 0x55, as on the ATI card. The path taken is
// kept in the adapter state; the bank mapped afterwards is unknown.
void set_frame_mode(uint16_t scratch);

}  // namespace vgw
