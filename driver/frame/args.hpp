// The argument words of one call, as the far entry copied them off the host's
// stack (last pushed first), read in the order the host pushed them.
#pragma once

#include <stdint.h>

#include "state/int16.hpp"
#include "platform/hw.hpp"

namespace vgw {

class Args {
 public:
  // The first word pushed lies highest, at the end of the copied words; each
  // argument is then read at a fixed distance below the end.
  Args(const uint16_t* stack_words, uint8_t count) : end_(stack_words + count) {}

  // Argument i in push order (0 = pushed first).
  uint16_t word(uint8_t i) const { return *(end_ - 1 - i); }
  int16_t sword(uint8_t i) const { return as_signed(word(i)); }
  uint8_t byte(uint8_t i) const { return low_byte(word(i)); }
  // A far pointer occupies two arguments: the segment pushed first, then the offset.
  hw::FarPtr far(uint8_t i) const { return hw::FarPtr{word(i + 1), word(i)}; }

 private:
  const uint16_t* end_;
};

}  // namespace vgw
