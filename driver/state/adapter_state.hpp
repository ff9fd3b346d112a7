// The cached adapter state beside the drawing state: which bank is mapped and
// where the vendor extended registers are.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kBankUnknown = 2;

struct AdapterState {
  uint8_t bank = 0;        // 0 or 1 mapped for reading and writing; 2 unknown
  uint8_t unused = 0;      // keeps ext_port aligned with no hidden padding
  uint16_t ext_port = 0;   // extended-register index port; data port is ext_port + 1
};

}  // namespace vgw
