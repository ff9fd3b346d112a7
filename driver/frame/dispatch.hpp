// The entry into the driver's C++ code from the far entries (real image) or
// from the native backend: one slot number and the slot's argument words.
#pragma once

#include <stdint.h>

namespace vgw {

inline constexpr uint8_t kSlotCount = 52;
inline constexpr uint8_t kEntrySlot = 52;  // driver_entry, reached through offset 0

}  // namespace vgw

// Carries out the call of one slot, whose argument words the seam reads
// (frame/args.hpp). Returns DX:AX (DX in the high half); byte results come
// back in AL with AH 0.
extern "C" uint32_t vgw_dispatch(uint32_t slot);

// The handler of each slot, driver_entry last, which vgw_dispatch calls
// (native build) and the far entry calls directly: the same contract as
// vgw_dispatch. The real image holds it as a table of 16-bit code offsets,
// which only the far entry reads.
extern "C" uint32_t (*const vgw_slot_handlers[vgw::kSlotCount + 1])(uint32_t slot);

// Argument words of each slot, driver_entry (kEntrySlot) last.
extern "C" const uint8_t vgw_slot_words[vgw::kSlotCount + 1];
