#include "shapes/row_span_table.hpp"

#include "shapes/magnitude.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"

namespace vgw {

namespace {

hw::FarPtr entry_at(int16_t k) {
  return hw::FarPtr{static_cast<uint16_t>(k << 2), g_driver.state.scratch.segment};
}

void write_entry(hw::FarPtr at, int16_t min, int16_t max) {
  hw::far_write16(at, as_unsigned(min));
  at.offset = static_cast<uint16_t>(at.offset + 2);
  hw::far_write16(at, as_unsigned(max));
}

}  // namespace

int32_t fill_row_count() {
  const DrawState& s = g_driver.state;
  int32_t bottom = int32_t{s.win_ymax} - s.win_ymin + s.org_y;
  if (bottom > screen_max_y) bottom = screen_max_y;
  return bottom - s.org_y + 1;
}

bool begin_spans(RowSpanTable& t, int16_t first, int32_t count) {
  const DrawState& s = g_driver.state;
  if (count <= 0 || s.scratch.segment == 0) return false;
  if (count > kMaxSpanRows) count = kMaxSpanRows;
  t.first = first;
  t.origin_x = t.origin_y = 0;
  t.count = static_cast<int16_t>(count);
  t.last = add16(first, static_cast<int16_t>(count - 1));
  t.low = t.count;
  t.high = -1;
  // The minimum right of the window and the maximum left of it; a window so
  // wide (or turned round) that these would not mark the row empty takes the
  // extremes instead.
  int16_t min = add16(s.win_xmax, 2), max = sub16(s.win_xmin, 2);
  if (min <= max) min = INT16_MAX, max = INT16_MIN;
  hw::far_fill_pairs(entry_at(0), as_unsigned(t.count), as_unsigned(min), as_unsigned(max));
  return true;
}

void record_span_run(RowSpanTable& t, int16_t x_from, int16_t x_to, int16_t y) {
  x_from = add16(x_from, t.origin_x);
  x_to = add16(x_to, t.origin_x);
  y = add16(y, t.origin_y);
  if (y < t.first || y > t.last) return;
  const int16_t k = sub16(y, t.first);
  if (k < t.low) t.low = k;
  if (k > t.high) t.high = k;
  Span e = span_entry(k);
  if (e.min > e.max) {
    e.min = x_from, e.max = x_to;
  } else {
    // Nothing to write when the entry already takes in the run.
    if (x_from >= e.min && x_to <= e.max) return;
    if (x_from < e.min) e.min = x_from;
    if (x_to > e.max) e.max = x_to;
  }
  write_entry(entry_at(k), e.min, e.max);
}

namespace {

// An x-major Bresenham walk from (x, y) to column end, ending on row y_end,
// stays on a row until the decision term steps y: the seam records each
// row's points as one run, when the table's origin is (0, 0) and it holds
// every row the walk passes. False, with nothing recorded, otherwise.
//
// The walk passes only the rows from y to y_end when its terms cannot wrap:
// at most 0x3FFF columns, and no more rows than columns. Longer walks (only
// hostile coordinates make them) wrap their terms as the point-by-point walk
// does, and may wander off the table's rows: they take that walk, which
// checks every point.
bool walk_x_runs(RowSpanTable& t, int16_t x, int16_t y, int16_t end, int16_t y_end, int16_t d,
                 int16_t straight, int16_t diagonal, int16_t step) {
  const int16_t top = y < y_end ? y : y_end, bottom = y < y_end ? y_end : y;
  const int16_t columns = sub16(end, x), rows = sub16(bottom, top);
  if (columns < 0 || columns > 0x3FFF || rows < 0 || rows > columns) return false;
  if ((t.origin_x | t.origin_y) != 0 || top < t.first || bottom > t.last) return false;
  const int16_t low = sub16(top, t.first), high = sub16(bottom, t.first);
  if (low < t.low) t.low = low;
  if (high > t.high) t.high = high;
  hw::far_x_runs(g_driver.state.scratch.segment, static_cast<uint16_t>(sub16(y, t.first) << 2), x,
                 as_unsigned(sub16(end, x)), d, straight, diagonal, static_cast<int16_t>(step * 4));
  return true;
}

}  // namespace

void walk_points(RowSpanTable& t, const int16_t* from, const int16_t* to, bool rounded) {
  // The walk runs along the major axis m; a diagonal walks as a y-major
  // line, whose decision term then steps x on every row.
  int16_t a[2] = {from[0], from[1]}, b[2] = {to[0], to[1]};
  const uint8_t m = magnitude(sub16(b[0], a[0])) > magnitude(sub16(b[1], a[1])) ? 0 : 1, n = m ^ 1;
  if (a[m] > b[m]) {
    for (uint8_t i = 0; i < 2; ++i) {
      const int16_t v = a[i];
      a[i] = b[i];
      b[i] = v;
    }
  }
  int16_t major = sub16(b[m], a[m]);
  const int16_t across = sub16(b[n], a[n]);
  int16_t minor = across, step = 1;
  if (minor < 0) minor = sub16(0, minor), step = -1;
  const int16_t straight = add16(minor, minor), diagonal = sub16(straight, add16(major, major));
  int16_t d = sub16(straight, major);
  if (major == 0) major = 1;  // a single point
  int16_t p[2] = {a[0], a[1]};
  // Otherwise point by point, which leaves each entry as the runs would.
  if (m == 0 && !rounded && walk_x_runs(t, a[0], a[1], b[0], b[1], d, straight, diagonal, step)) return;
  for (int16_t k = 0;; k = add16(k, 1)) {
    if (rounded)
      p[n] = add16(a[n], static_cast<int16_t>((mul32(k, across) + (major >> 1)) / major));
    record_span_point(t, p[0], p[1]);
    if (p[m] >= b[m]) return;
    p[m] = add16(p[m], 1);
    if (d > 0) {
      p[n] = add16(p[n], step);
      d = add16(d, diagonal);
    } else {
      d = add16(d, straight);
    }
  }
}

}  // namespace vgw
