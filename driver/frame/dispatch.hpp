// The entry into the driver's C++ code from the far entries (real image) or
// from the native backend: one slot number and the slot's argument words.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kSlotCount = 52;
inline constexpr uint8_t kEntrySlot = 52;  // driver_entry, reached through offset 0

}  // namespace vgw

// The call's argument words are in vgw_arg_words (frame/args.hpp). Returns
// DX:AX (DX in the high half); byte results come back in AL with AH 0.
extern "C" uint32_t vgw_dispatch(uint32_t slot);

// Argument words of each slot, driver_entry (kEntrySlot) last.
extern "C" const uint8_t vgw_slot_words[vgw::kSlotCount + 1];
