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

}  // namespace hw
