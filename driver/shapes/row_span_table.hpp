// The RowSpanTable: per row, the smallest and largest x that the edges of a
// shape reached, kept in the ScratchBuffer's first area while one call fills
// a band or an arc.
#pragma once

#include <stdint.h>

namespace vgw {

// Entries the ScratchBuffer's first area holds (4 bytes each).
inline constexpr int16_t kMaxSpanRows = 2048;

// The rows a table covers: entry k stands for row first + k, up to last.
struct RowSpanTable {
  int16_t first, last, count;
};

// The table's row count at divisor 1: the window's rows from win_ymin down to
// fill_last_row, the world row that lands on screen row 767 if that comes
// first (fill_last_row = win_ymin + count - 1). May be 0 or negative.
int32_t fill_row_count();

// Starts a table of `count` rows from row `first` (cut to kMaxSpanRows) with
// every entry marked empty. False, with nothing written, when there are no
// rows or no ScratchBuffer.
bool begin_spans(RowSpanTable& t, int16_t first, int32_t count);

// Widens the entry of row y so that it takes in x; rows outside the table are
// ignored. The first point of a row sets both its ends.
void record_span_point(const RowSpanTable& t, int16_t x, int16_t y);

// Records every point of the Bresenham line between two points, each an x, y
// pair.
void walk_edge(const RowSpanTable& t, const int16_t* from, const int16_t* to);

struct Span {
  int16_t min, max;
};

// Entry k; min > max when no point reached its row.
Span span_entry(int16_t k);

}  // namespace vgw
