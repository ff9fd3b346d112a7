// The argument words of one call, as the far entry copied them off the host's
// stack (last pushed first), read in the order the host pushed them.
#pragma once

#include <stdint.h>

#include "frame/int16.hpp"
#include "platform/hw.hpp"

namespace vgw {

class Args {
 public:
  Args(const uint16_t* stack_words, uint8_t count) : words_(stack_words), count_(count) {}

  // Argument i in push order (0 = pushed first).
  uint16_t word(uint8_t i) const { return words_[count_ - 1 - i]; }
  int16_t sword(uint8_t i) const { return as_signed(word(i)); }
  uint8_t byte(uint8_t i) const { return low_byte(word(i)); }
  // A far pointer occupies two arguments: the segment pushed first, then the offset.
  hw::FarPtr far(uint8_t i) const { return hw::FarPtr{word(i + 1), word(i)}; }

 private:
  const uint16_t* words_;
  uint8_t count_;
};

}  // namespace vgw
