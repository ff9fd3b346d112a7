// The argument words of one call, read in the order the host pushed them.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline constexpr uint8_t kMaxArgWords = 9;

// The arguments of a call that pushed kWords words: each is read where the
// call left it, straight into the register it is passed in (inlined always).
// Argument i in push order (0 = pushed first).
template <uint8_t kWords>
class Args {
  static_assert(kWords <= kMaxArgWords);

 public:
  template <uint8_t i>
  [[gnu::always_inline]] uint16_t word() const {
    return hw::call_word<kWords, i>();
  }
  template <uint8_t i>
  [[gnu::always_inline]] int16_t sword() const {
    return hw::call_sword<kWords, i>();
  }
  template <uint8_t i>
  [[gnu::always_inline]] uint8_t byte() const {
    return hw::call_byte<kWords, i>();
  }
  // A far pointer occupies two arguments: the segment pushed first, then the offset.
  template <uint8_t i>
  [[gnu::always_inline]] hw::FarPtr far() const {
    return hw::call_far<kWords, i>();
  }
};

}  // namespace vgw
