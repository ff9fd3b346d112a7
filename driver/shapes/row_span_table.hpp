// The RowSpanTable: per row, the smallest and largest x that the edges of a
// shape reached, kept in the ScratchBuffer's first area while one call fills
// a band or an arc.
#pragma once

#include <stdint.h>

#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

// Entries the ScratchBuffer's first area holds (4 bytes each).
inline constexpr int16_t kMaxSpanRows = 2048;

// The rows a table covers: entry k stands for row first + k, up to last.
// Points are recorded relative to the origin (0, 0 unless the caller sets
// it: an arc records points relative to its centre).
// Entries low to high are the only ones a point reached (low > high while
// none has): the others still hold their empty marks.
struct RowSpanTable {
  int16_t first, last, count;
  int16_t origin_x, origin_y;
  int16_t low, high;
};

// The table's row count at divisor 1: the window's rows from win_ymin down to
// fill_last_row, the world row that lands on screen row 767 if that comes
// first (fill_last_row = win_ymin + count - 1). May be 0 or negative.
int32_t fill_row_count();

// Starts a table of `count` rows from row `first` (cut to kMaxSpanRows) with
// every entry marked empty. False, with nothing written, when there are no
// rows or no ScratchBuffer.
bool begin_spans(RowSpanTable& t, int16_t first, int32_t count);

// Records the points x_from to x_to (x_from <= x_to) of row y, relative to
// the table's origin: the entry comes out as if each had been recorded.
void record_span_run(RowSpanTable& t, int16_t x_from, int16_t x_to, int16_t y);

// Widens the entry of row y so that it takes in x, both relative to the
// table's origin; rows outside the table are ignored. The first point of a
// row sets both its ends.
inline void record_span_point(RowSpanTable& t, int16_t x, int16_t y) { record_span_run(t, x, x, y); }

// Records a point of the straight edge between two points (x, y pairs) for
// every step along its longer axis, y when they are equal, from the end with
// the smaller coordinate there. The other coordinate follows the Bresenham
// walk (`rounded` false: the decision term steps it when it is above 0) or is
// computed for each step and rounded, ties away from the start (`rounded`
// true).
void walk_points(RowSpanTable& t, const int16_t* from, const int16_t* to, bool rounded);

// Records every point of the Bresenham line between two points.
inline void walk_edge(RowSpanTable& t, const int16_t* from, const int16_t* to) {
  walk_points(t, from, to, false);
}

struct ShapeRows;

// Entries k to high (low to high of a table) painted by the seam onto screen
// rows row0 + k, each entry's columns moved by col_shift and clamped to the
// screen, a bank at a time; rows above the screen are left out. It stops
// before the first row it would write until the colour is loaded and the
// row's bank mapped, which happens there, as drawing that row by itself
// would do it.
void paint_span_rows(ShapeRows& rows, int16_t row0, int16_t k, int16_t high, int16_t col_shift);

struct Span {
  int16_t min, max;
};

// Entry k; min > max when no point reached its row.
inline Span span_entry(int16_t k) {
  hw::FarPtr at{static_cast<uint16_t>(k << 2), g_driver.state.scratch.segment};
  const int16_t min = as_signed(hw::far_read16(at));
  at.offset = static_cast<uint16_t>(at.offset + 2);
  return Span{min, as_signed(hw::far_read16(at))};
}

}  // namespace vgw
