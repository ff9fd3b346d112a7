// The cached adapter state beside the drawing state: how banks are mapped
// (the ATI bank register or a VESA window), which bank is mapped, where the
// vendor extended registers are, and the VESA window the banks go through.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline constexpr uint8_t kBankUnknown = 2;

// How the two 64 KB banks reach the window at A000.
inline constexpr uint8_t kAtiBanks = 0;   // the ATI bank register (mode 0x55)
inline constexpr uint8_t kVesaBanks = 1;  // a VESA window (mode 0x104)

struct AdapterState {
  uint8_t bank = 0;        // 0 or 1 mapped for reading and writing; 2 unknown
  uint8_t path = kAtiBanks;
  uint16_t ext_port = 0;   // extended-register index port; data port is ext_port + 1
};

// The VESA window (or windows) of mode 0x104, as the BIOS described it; all
// zero on the ATI path.
using VesaWindows = hw::VesaWindows;

}  // namespace vgw
