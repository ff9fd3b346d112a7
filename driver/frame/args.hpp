// The argument words of one call, as the far entry copied them off the host's
// stack (last pushed first), read in the order the host pushed them.
#pragma once

#include <stdint.h>

#include "state/int16.hpp"
#include "platform/hw.hpp"

namespace vgw {

inline constexpr uint8_t kMaxArgWords = 9;

}  // namespace vgw

// The argument words of the current call, as they lay on the host's stack (the
// last pushed lowest), placed so that they end at the end of the array: the
// far entry copies a call's words there (the native backend does the same).
extern "C" uint16_t vgw_arg_words[vgw::kMaxArgWords];

namespace vgw {

class Args {
 public:
  // The first word pushed lies highest, at the end of the array; each
  // argument is then read at a fixed address, whatever the slot.
  //
  // Argument i in push order (0 = pushed first). Inlined always, so that the
  // dispatcher reads each word straight into the register it passes it in.
  [[gnu::always_inline]] uint16_t word(uint8_t i) const { return vgw_arg_words[kMaxArgWords - 1 - i]; }
  [[gnu::always_inline]] int16_t sword(uint8_t i) const { return as_signed(word(i)); }
  [[gnu::always_inline]] uint8_t byte(uint8_t i) const { return low_byte(word(i)); }
  // A far pointer occupies two arguments: the segment pushed first, then the offset.
  [[gnu::always_inline]] hw::FarPtr far(uint8_t i) const { return hw::FarPtr{word(i + 1), word(i)}; }
};

}  // namespace vgw
