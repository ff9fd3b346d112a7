// The span rows of the native build: the same window accesses in the same
// order as the real image's assembly (platform/realmode/span_rows.S).
#pragma once

#include <stdint.h>

namespace hw {

inline uint16_t span_rows(uint16_t row, uint16_t rows, const SpanShape& shape) {
  for (; rows != 0; --rows, row = static_cast<uint16_t>(row + 128)) {
    uint16_t offset = static_cast<uint16_t>(row + shape.first);
    if (shape.has_lead) window_read_then_write(offset++, shape.lead);
    for (uint16_t n = shape.whole; n != 0; --n, ++offset) {
      if (shape.how == 0) {
        window_write(offset, shape.fill);
      } else if (shape.how == 1) {
        window_read_then_write(offset, shape.fill);
      } else {
        window_write(offset, window_read(offset));
      }
    }
    if (shape.has_tail) window_read_then_write(offset, shape.tail);
  }
  return row;
}

extern "C" void vgw_program_bank(uint8_t bank);

inline void column_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask, uint8_t bank) {
  if ((y1 >= 512 ? 1 : 0) != bank) vgw_program_bank(y1 >= 512 ? 1 : 0);
  uint16_t offset = static_cast<uint16_t>((static_cast<uint16_t>(y1) << 7) + (static_cast<uint16_t>(x) >> 3));
  for (int16_t y = y1; y <= y2; ++y, offset = static_cast<uint16_t>(offset + 128)) {
    if (y == 512 && y1 < 512) vgw_program_bank(1);
    window_read_then_write(offset, mask);
  }
}

}  // namespace hw
