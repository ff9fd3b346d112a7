// The scan fill of an oblique band, against a model of it: the RowSpanTable
// the host can read through get_scratch_buffer holds, entry for entry, what
// recording every Bresenham point of the four edges gives, and the screen
// shows each entry's row. Bands wholly in the table's rows, bands cut by its
// top or bottom, windows cut through or turned inside out, origins that put
// rows about the bank boundary, divisors 1 to 4, OR and XOR.
#include <array>

#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class BandWalkTest : public ShapesTest {};

struct View {
  int xmin = 0, ymin = 0, xmax = 1023, ymax = 767, org_x = 0, org_y = 0, divisor = 1;
};

int16_t w16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// floor((v - base) / n), as the fill maps corners at divisors above 1.
int to_pixels(int v, int base, int n) {
  int a = v - base;
  if (a < 0) a -= n - 1;
  return a / n;
}

struct Model {
  int first = 0, count = 0;
  std::vector<std::pair<int16_t, int16_t>> entries;
  std::vector<int> reached;  // entry indices, ascending

  void record(int x, int y) {
    if (y < first || y >= first + count) return;
    auto& e = entries[static_cast<size_t>(y - first)];
    if (e.first > e.second) {
      e = {w16(x), w16(x)};
    } else {
      e.first = std::min<int16_t>(e.first, w16(x));
      e.second = std::max<int16_t>(e.second, w16(x));
    }
  }
  // Every point of the Bresenham walk from a to b.
  void walk(int xa, int ya, int xb, int yb) {
    const int adx = std::abs(xb - xa), ady = std::abs(yb - ya);
    if (adx > ady) {
      if (xa > xb) std::swap(xa, xb), std::swap(ya, yb);
      const int step = ya <= yb ? 1 : -1;
      int d = 2 * ady - adx;
      for (int x = xa, y = ya;; ++x) {
        record(x, y);
        if (x >= xb) break;
        if (d > 0) y += step, d += 2 * ady - 2 * adx; else d += 2 * ady;
      }
    } else {
      if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
      const int step = xa <= xb ? 1 : -1;
      int d = 2 * adx - ady;
      for (int x = xa, y = ya;; ++y) {
        record(x, y);
        if (y >= yb) break;
        if (d > 0) x += step, d += 2 * adx - 2 * ady; else d += 2 * adx;
      }
    }
  }
};

int rounded_div(uint32_t a, uint32_t b) { return static_cast<int>(a / b + (2 * (a % b) >= b ? 1 : 0)); }

// The band's table and its painted rows, for a general direction.
Model model(const View& v, int x1, int y1, int x2, int y2, int width) {
  width |= 1;
  const int dx = x2 - x1, dy = y2 - y1;
  const uint32_t sum = static_cast<uint32_t>(dx * dx + dy * dy);
  uint32_t g = static_cast<uint32_t>(std::max(std::abs(dx), std::abs(dy))), next = g;
  for (int i = 0; i < 8; ++i) {
    if (g == 0) g = 1;
    next = (g + static_cast<uint32_t>(rounded_div(sum, g))) >> 1;
    if (next == g) break;
    g = next;
  }
  const uint32_t length = next == 0 ? 1 : next;
  const int ox = rounded_div(static_cast<uint32_t>(width * std::abs(dy)), length) >> 1;
  const int oy = rounded_div(static_cast<uint32_t>(width * std::abs(dx)), length) >> 1;
  const int offx = dy > 0 ? ox : -ox, offy = dx < 0 ? oy : -oy;
  std::array<int, 8> c = {x1 + offx, y1 + offy, x1 - offx, y1 - offy,
                          x2 + offx, y2 + offy, x2 - offx, y2 - offy};  // A1 B1 A2 B2
  Model m;
  if (v.divisor <= 1) {
    m.first = v.ymin;
    m.count = std::min(v.ymax - v.ymin + v.org_y, 767) - v.org_y + 1;
  } else {
    for (int i = 0; i < 8; ++i) c[i] = to_pixels(c[i], i & 1 ? v.ymin : v.xmin, v.divisor);
    const int row0 = std::max(v.org_y, 0);
    const int bottom = std::min(v.org_y + to_pixels(v.ymax, v.ymin, v.divisor), 767);
    m.first = row0 - v.org_y;
    m.count = bottom - row0 + 1;
  }
  m.count = std::min(m.count, 2048);
  int16_t lo = w16(v.xmax + 2), hi = w16(v.xmin - 2);
  if (lo <= hi) lo = INT16_MAX, hi = INT16_MIN;
  m.entries.assign(static_cast<size_t>(std::max(m.count, 0)), {lo, hi});
  const int edges[4][2] = {{0, 4}, {0, 2}, {2, 6}, {4, 6}};  // A1A2, A1B1, B1B2, A2B2
  for (const auto& e : edges) m.walk(c[e[0]], c[e[0] + 1], c[e[1]], c[e[1] + 1]);
  return m;
}

// The pixels the model's rows paint from a blank screen.
Pixels painted(const View& v, const Model& m) {
  const int col_shift = v.divisor <= 1 ? v.org_x - v.xmin : v.org_x;
  const int row0 = v.divisor <= 1 ? v.org_y : std::max(v.org_y, 0);
  Pixels p;
  for (int k = 0; k < m.count; ++k) {
    const auto [min, max] = m.entries[static_cast<size_t>(k)];
    const int row = row0 + k;
    int left = min + col_shift, right = max + col_shift;
    if (min > max || row < 0 || row > 767 || left > 1023 || right < 0) continue;
    left = std::max(left, 0), right = std::min(right, 1023);
    for (int x = left; x <= right; ++x) p.push_back({x, row});
  }
  return in_screen_order(p);
}

TEST_P(BandWalkTest, TheTableAndTheRowsAreThoseOfEveryEdgePoint) {
  struct Case {
    const char* what;
    View view;
    std::array<int, 5> band;  // x1 y1 x2 y2 width
  };
  View bank;
  bank.org_y = 300;  // rows 200 to 230 of the window land about screen row 511
  View cut_left;
  cut_left.xmin = 400, cut_left.org_x = 100;
  View inside_out;
  inside_out.xmin = 700, inside_out.xmax = 300;
  View short_window;
  short_window.ymin = 200, short_window.ymax = 300;
  View origin_up;
  origin_up.org_y = -150;
  View clamp_right, off_right;
  clamp_right.org_x = 400;  // the rows' right ends cut at column 1023
  off_right.org_x = 1100;   // every row right of the screen: nothing painted
  View d2, d3, d4;
  d2.divisor = 2, d2.xmax = 2047, d2.ymax = 1535;
  d3.divisor = 3, d3.xmax = 3071, d3.ymax = 2303, d3.org_x = 7, d3.org_y = 3;
  d4.divisor = 4, d4.xmax = 4095, d4.ymax = 3071;
  const std::vector<Case> cases = {
      {"flat, rising", {}, {100, 100, 900, 500, 21}},
      {"flat, falling", {}, {100, 500, 900, 100, 21}},
      {"flat, right to left", {}, {900, 130, 60, 470, 33}},
      {"shallow", {}, {20, 300, 1000, 340, 9}},
      {"steep", {}, {300, 40, 380, 700, 15}},
      {"rows about the bank boundary", bank, {100, 190, 700, 240, 11}},
      {"past the window's left", cut_left, {100, 100, 900, 300, 25}},
      {"window turned inside out", inside_out, {100, 100, 900, 300, 25}},
      {"cut by the window's top and bottom", short_window, {50, 100, 950, 450, 41}},
      {"origin above the screen", origin_up, {100, 60, 800, 400, 17}},
      {"cut at the screen's right", clamp_right, {100, 100, 900, 500, 21}},
      {"right of the screen", off_right, {100, 100, 900, 500, 21}},
      {"divisor 2", d2, {200, 200, 1800, 1000, 41}},
      {"divisor 3", d3, {100, 2000, 2900, 300, 61}},
      {"divisor 4", d4, {400, 800, 550, 740, 25}},
  };
  for (bool xor_mode : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (xor_mode ? ", XOR" : ""));
      reset_session();
      ASSERT_EQ(open_display(4), 0);
      const View& v = c.view;
      call("set_scale", {static_cast<uint16_t>(v.divisor)});
      call("set_window", {static_cast<uint16_t>(v.xmin), static_cast<uint16_t>(v.ymin),
                          static_cast<uint16_t>(v.xmax), static_cast<uint16_t>(v.ymax)});
      call("set_origin", {static_cast<uint16_t>(v.org_x), static_cast<uint16_t>(v.org_y)});
      if (xor_mode) call("xor_mode");
      const auto& b = c.band;
      call("wide_line", {static_cast<uint16_t>(b[0]), static_cast<uint16_t>(b[1]), static_cast<uint16_t>(b[2]),
                         static_cast<uint16_t>(b[3]), static_cast<uint16_t>(b[4]), 1});
      const Model m = model(v, b[0], b[1], b[2], b[3], b[4]);
      ASSERT_GT(m.count, 0);
      const host::CallResult scratch = call("get_scratch_buffer");
      bool reached = false;
      for (int k = 0; k < m.count; ++k) {
        const hw::FarPtr at{static_cast<uint16_t>(scratch.ax + 4 * k), scratch.dx};
        const auto [min, max] = m.entries[static_cast<size_t>(k)];
        reached |= min <= max;
        ASSERT_EQ(w16(read_word(at)), min) << "entry " << k;
        ASSERT_EQ(w16(read_word(hw::FarPtr{static_cast<uint16_t>(at.offset + 2), at.segment})), max)
            << "entry " << k;
      }
      EXPECT_TRUE(reached);
      EXPECT_EQ(lit_pixels(), painted(v, m));
    }
  }
}

VGW_ON_BOTH_BACKENDS(BandWalkTest);

}  // namespace
}  // namespace vgwtest
