#include "shapes/row_span_table.hpp"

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

uint16_t magnitude(int16_t v) { return v < 0 ? static_cast<uint16_t>(-v) : as_unsigned(v); }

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
  t.count = static_cast<int16_t>(count);
  t.last = add16(first, static_cast<int16_t>(count - 1));
  // The minimum right of the window and the maximum left of it; a window so
  // wide (or turned round) that these would not mark the row empty takes the
  // extremes instead.
  int16_t min = add16(s.win_xmax, 2), max = sub16(s.win_xmin, 2);
  if (min <= max) min = INT16_MAX, max = INT16_MIN;
  for (int16_t k = 0; k < t.count; ++k) write_entry(entry_at(k), min, max);
  return true;
}

Span span_entry(int16_t k) {
  hw::FarPtr at = entry_at(k);
  const int16_t min = as_signed(hw::far_read16(at));
  at.offset = static_cast<uint16_t>(at.offset + 2);
  return Span{min, as_signed(hw::far_read16(at))};
}

void record_span_point(const RowSpanTable& t, int16_t x, int16_t y) {
  if (y < t.first || y > t.last) return;
  const int16_t k = sub16(y, t.first);
  Span e = span_entry(k);
  if (e.min > e.max) {
    e.min = e.max = x;
  } else if (x < e.min) {
    e.min = x;
  } else if (x > e.max) {
    e.max = x;
  } else {
    return;
  }
  write_entry(entry_at(k), e.min, e.max);
}

void walk_edge(const RowSpanTable& t, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  // One Bresenham loop along the major axis, held in the x variables; a
  // diagonal walks as a y-major line, whose decision term then steps x on
  // every row.
  const bool x_major = magnitude(sub16(xb, xa)) > magnitude(sub16(yb, ya));
  if (!x_major) {
    int16_t v = xa; xa = ya; ya = v;
    v = xb; xb = yb; yb = v;
  }
  if (xa > xb) {
    int16_t v = xa; xa = xb; xb = v;
    v = ya; ya = yb; yb = v;
  }
  const int16_t major = sub16(xb, xa);
  int16_t minor = sub16(yb, ya), step = 1;
  if (minor < 0) minor = sub16(0, minor), step = -1;
  const int16_t straight = add16(minor, minor), diagonal = sub16(straight, add16(major, major));
  int16_t d = sub16(straight, major);
  for (;;) {
    if (x_major) record_span_point(t, xa, ya);
    else record_span_point(t, ya, xa);
    if (xa >= xb) return;
    ++xa;
    if (d > 0) {
      ya = add16(ya, step);
      d = add16(d, diagonal);
    } else {
      d = add16(d, straight);
    }
  }
}

}  // namespace vgw
