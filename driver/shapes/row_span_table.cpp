#include "shapes/row_span_table.hpp"

#include "raster/adapter.hpp"
#include "raster/frame_layout.hpp"
#include "raster/shape_rows.hpp"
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

[[gnu::optimize("O2")]] void record_span_run(RowSpanTable& t, int16_t x_from, int16_t x_to, int16_t y) {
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

// A Bresenham walk along its major axis m from a to b (a[m] <= b[m]) whose
// terms cannot wrap passes only the rows between its ends: the seam then
// records an x-major walk's points a run a row, a y-major walk's a point a
// row, when the table's origin is (0, 0) and it holds every row the walk
// passes. False, with nothing recorded, otherwise.
bool walk_runs(RowSpanTable& t, uint8_t m, const int16_t* a, const int16_t* b, int16_t steps, int16_t d,
               int16_t straight, int16_t diagonal, int16_t step) {
  const int16_t top = a[1] < b[1] ? a[1] : b[1], bottom = a[1] < b[1] ? b[1] : a[1];
  if ((t.origin_x | t.origin_y) != 0 || top < t.first || bottom > t.last) return false;
  const int16_t low = sub16(top, t.first), high = sub16(bottom, t.first);
  if (low < t.low) t.low = low;
  if (high > t.high) t.high = high;
  const uint16_t entry = static_cast<uint16_t>(sub16(a[1], t.first) << 2);
  if (m == 0) {
    hw::far_x_runs(g_driver.state.scratch.segment, entry, a[0], as_unsigned(steps), d, straight, diagonal,
                   static_cast<int16_t>(step * 4));
  } else {
    hw::far_y_points(g_driver.state.scratch.segment, entry, a[0], as_unsigned(steps), d, straight, diagonal, step);
  }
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
  // A walk of at most 0x3FFF steps, and no more across than along, cannot
  // wrap its terms; longer walks (only hostile coordinates make them) wrap
  // them as the point-by-point walk does, and may wander off the table's
  // rows: they take that walk, which checks every point. So does a walk the
  // seam cannot take; each entry comes out as the seam leaves it.
  if (!rounded && as_unsigned(major) <= 0x3FFF && as_unsigned(minor) <= as_unsigned(major) &&
      walk_runs(t, m, a, b, major, d, straight, diagonal, step))
    return;
  if (major == 0) major = 1;  // a single point
  int16_t p[2] = {a[0], a[1]};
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

void paint_span_rows(ShapeRows& rows, int16_t row0, int16_t k, int16_t high, int16_t col_shift) {
  const DrawState& s = g_driver.state;
  // Rows above the screen are not painted.
  if (row0 < 0) {
    if (int32_t{high} < -int32_t{row0}) return;
    if (k < -row0) k = sub16(0, row0);
  }
  while (k <= high) {
    // The rows left, or those down to row 511 while it lies among them.
    const int16_t row = add16(row0, k);
    const uint8_t bank = bank_of_row(row);
    int16_t n = add16(sub16(high, k), 1);
    if (bank == 0 && add16(row, n) > kBankRows) n = sub16(kBankRows, row);
    const uint8_t ready = rows.loaded && g_driver.adapter.bank == bank;
    const int16_t passed = as_signed(hw::window_table_rows(s.scratch.segment, static_cast<uint16_t>(k << 2),
                                                           as_unsigned(n), RowTable(row), col_shift,
                                                           s.raster_op, ready));
    k = add16(k, passed);
    if (passed == n) continue;
    load_colour(rows);
    select_bank(bank);
  }
}

}  // namespace vgw
