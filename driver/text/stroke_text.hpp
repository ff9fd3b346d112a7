// Text in the stroke font, at any size and divisor: each stroke is a clipped
// line through line_rel. Plain strings at size 1 and divisor 1 go to the
// bitmap font instead.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

// The shared body of stroke_text and stroke_text_rel, and that of the two
// C-string forms; `relative` chooses between each pair (see place_text).
void stroke_text_entry(bool relative, hw::FarPtr string, int16_t x, int16_t y, int16_t size);
void stroke_text_cstr_entry(bool relative, int16_t max_len, hw::FarPtr string, int16_t x, int16_t y,
                            int16_t size);

// The table operations. After each, the CurrentPoint is where the string
// starts. A negative size stands the characters upright, one below the other.
inline void stroke_text(hw::FarPtr string, int16_t x, int16_t y, int16_t size) {
  stroke_text_entry(false, string, x, y, size);
}
inline void stroke_text_rel(hw::FarPtr string, int16_t dx, int16_t dy, int16_t size) {
  stroke_text_entry(true, string, dx, dy, size);
}
inline void stroke_text_cstr(int16_t max_len, hw::FarPtr string, int16_t x, int16_t y,
                             int16_t size) {
  stroke_text_cstr_entry(false, max_len, string, x, y, size);
}
inline void stroke_text_cstr_rel(int16_t max_len, hw::FarPtr string, int16_t dx, int16_t dy,
                                 int16_t size) {
  stroke_text_cstr_entry(true, max_len, string, dx, dy, size);
}

}  // namespace vgw
