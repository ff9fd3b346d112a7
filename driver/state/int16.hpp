// Integer semantics of the driver, spelt out: 16-bit wrap-around, signed and
// unsigned views, 32-bit products and truncating 32-by-16 division.
#pragma once

#include <stdint.h>

namespace vgw {

constexpr uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr int16_t as_signed(uint16_t word) { return static_cast<int16_t>(word); }
constexpr uint16_t as_unsigned(int16_t value) { return static_cast<uint16_t>(value); }

// a + b and a - b as a 16-bit register computes them.
constexpr int16_t add16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}
constexpr int16_t sub16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b));
}

// The full signed product of two 16-bit values (one IMUL r16).
constexpr int32_t mul32(int16_t a, int16_t b) {
  return static_cast<int32_t>(a) * static_cast<int32_t>(b);
}
constexpr uint32_t umul32(uint16_t a, uint16_t b) {
  return static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
}

// Signed 32-by-16 division, quotient truncated towards zero (one IDIV r16).
// The caller guarantees a non-zero divisor and a quotient that fits 16 bits.
constexpr int16_t div32_16(int32_t dividend, int16_t divisor) {
  return static_cast<int16_t>(dividend / divisor);
}

// A DOS-style pair of words packed as the entry returns them: DX:AX.
constexpr uint32_t dx_ax(uint16_t dx, uint16_t ax) {
  return (static_cast<uint32_t>(dx) << 16) | ax;
}

}  // namespace vgw
