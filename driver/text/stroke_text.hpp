// Text in the stroke font, at any size and divisor: each stroke is a clipped
// line through line_rel. Plain strings at size 1 and divisor 1 go to the
// bitmap font instead.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// The shared body of stroke_text and stroke_text_rel, and that of the two
// C-string forms; `relative` chooses between each pair (see place_text).
// After each, the CurrentPoint is where the string starts. A negative size
// stands the characters upright, one below the other.
void stroke_text_entry(bool relative, hw::FarPtr string, int16_t x, int16_t y, int16_t size);
void stroke_text_cstr_entry(bool relative, int16_t max_len, hw::FarPtr string, int16_t x, int16_t y,
                            int16_t size);

}  // namespace vgw
