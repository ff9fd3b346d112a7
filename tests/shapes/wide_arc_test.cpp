// Wide arcs through the table: the ring between the two circles and the two
// rays, its side, its flat ends, the rows outside the window, the
// CurrentPoint, other divisors; and the integer square root it is built on.
#include "shapes/wide_arc.hpp"

#include <cmath>

#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class WideArcTest : public ShapesTest {};

Script arc(int cx, int cy, int x1, int y1, int x2, int y2, int radius, int width) {
  return {{"wide_arc", {cx, cy, x1, y1, x2, y2, radius, width}}};
}

Pixels mirrored(const Pixels& p, int cx) {
  Pixels out;
  for (const auto& [x, y] : p) out.emplace_back(2 * cx - x, y);
  return in_screen_order(out);
}

TEST_P(WideArcTest, AQuarterRingLiesBetweenItsCirclesAndRays) {
  // Radius 100, width 21: the ring from 100 to 120 in the quadrant above
  // and right of the centre.
  const Pixels p = render(arc(400, 400, 600, 400, 400, 100, 100, 21));
  std::set<std::pair<int, int>> lit(p.begin(), p.end());
  for (const auto& [x, y] : p) {
    const double r = std::hypot(x - 400, y - 400);
    EXPECT_TRUE(x >= 400 && y <= 400 && r >= 99 && r <= 121.5) << x << ", " << y;
  }
  for (int y = 280; y <= 400; ++y)
    for (int x = 400; x <= 520; ++x) {
      const double r = std::hypot(x - 400, y - 400);
      if (r >= 101 && r <= 119 && x >= 402 && y <= 398) {
        EXPECT_TRUE(lit.count({x, y})) << x << ", " << y;
      }
    }
  // Each row is one span.
  size_t pixels = 0;
  for (const auto& [y, e] : row_extents(p)) pixels += e.second - e.first + 1;
  EXPECT_EQ(pixels, p.size());
}

TEST_P(WideArcTest, WidthsAndHalfRings) {
  // Width 4 draws as width 5.
  EXPECT_EQ(render(arc(400, 400, 500, 350, 380, 300, 60, 4)),
            render(arc(400, 400, 500, 350, 380, 300, 60, 5)));
  // The right half ring, from the top to the bottom of the circle, has its
  // flat ends at cx + 1, the root of 0 being 1; given the other way round the
  // points give the left half, at cx - 1.
  const Pixels right = render(arc(400, 400, 400, 330, 400, 470, 70, 9));
  ASSERT_FALSE(right.empty());
  int min_x = 1024;
  for (const auto& [x, y] : right) min_x = std::min(min_x, x);
  EXPECT_EQ(min_x, 401);
  EXPECT_EQ(row_extents(right).begin()->first, 400 - 78);
  EXPECT_EQ(row_extents(right).rbegin()->first, 400 + 78);
  EXPECT_EQ(render(arc(400, 400, 400, 470, 400, 330, 70, 9)), mirrored(right, 400));
  // Width 1: inner and outer circles coincide, one point a row in the middle.
  EXPECT_EQ(row_extents(render(arc(400, 400, 400, 330, 400, 470, 70, 1))).at(400),
            (std::pair<int, int>{470, 470}));
}

TEST_P(WideArcTest, EndsOnOppositeSidesOrNoRingDrawNothing) {
  run(arc(400, 400, 410, 390, 390, 410, 50, 9));  // strictly opposite sides
  run(arc(400, 400, 390, 390, 410, 410, 50, 9));
  run(arc(400, 400, 450, 400, 400, 350, 0, 9));  // radius 0
  run(arc(400, 400, 450, 400, 400, 350, -5, 9));
  run(arc(400, 400, 450, 400, 400, 350, 5, -21));  // no outer radius
  call("set_window", {0, 0, 300, 767});
  run(arc(400, 400, 450, 400, 400, 350, 50, 9));  // right of the window
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(WideArcTest, TheCentreAsAnEndActsAsAPointOnItsRow) {
  // On the arc's side of the horizontal line through the centre.
  EXPECT_EQ(render(arc(400, 400, 400, 400, 450, 350, 50, 11)),
            render(arc(400, 400, 480, 400, 450, 350, 50, 11)));
  EXPECT_EQ(render(arc(400, 400, 350, 350, 400, 400, 50, 11)),
            render(arc(400, 400, 350, 350, 330, 400, 50, 11)));
}

TEST_P(WideArcTest, RowsAreClippedByTheWindow) {
  // The window's left edge at x 430 cuts the ring: rows wholly left of it are
  // skipped, the others clipped to it by line.
  const Pixels whole = render(arc(400, 400, 400, 300, 400, 500, 80, 25));
  Pixels clipped;
  for (const auto& [x, y] : whole)
    if (x >= 430) clipped.emplace_back(x - 430, y);
  EXPECT_EQ(render({{"set_window", {430, 0, 1453, 767}},
                    {"wide_arc", {400, 400, 400, 300, 400, 500, 80, 25}}}),
            clipped);
}

TEST_P(WideArcTest, TheCurrentPointIsTheRightEndOfTheLastRow) {
  call("move_to", {7, 8});
  call("wide_arc", {400, 400, 410, 390, 390, 410, 50, 9});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{7}, int16_t{8}));
  call("wide_arc", {400, 400, 400, 330, 400, 470, 70, 9});
  const auto rows = row_extents(lit_pixels());
  EXPECT_EQ(current_point(), std::make_pair(static_cast<int16_t>(rows.rbegin()->second.second),
                                            static_cast<int16_t>(rows.rbegin()->first)));
}

TEST_P(WideArcTest, WithoutAScratchBufferNothingIsDrawn) {
  call("free_buffers");
  call("wide_arc", {400, 400, 400, 330, 400, 470, 70, 9});
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(WideArcTest, CircleRowsAreIntegerRoots) {
  // A ring of width 1 has one point a row on the circle: x = isqrt32(r^2 - y^2),
  // here across every class of the square root's first guess. Perfect
  // squares come out exact, the others never below the true root rounded
  // down.
  const int r = 256;
  const auto rows = row_extents(render(
      {{"set_window", {-200, 0, 823, 767}}, {"wide_arc", {0, 384, 0, 384 - r, 0, 384 + r, r, 1}}}));
  for (int y = -r + 1; y < r; ++y) {
    const int v = r * r - y * y;
    const int root = static_cast<int>(std::sqrt(static_cast<double>(v)));
    const int got = rows.at(384 + y).second - 200;
    if (root * root == v) {
      EXPECT_EQ(got, root) << "row " << y;
    } else {
      EXPECT_TRUE(got >= root && got <= root + 1) << "row " << y << ": " << got << " for " << v;
    }
  }
}

TEST_P(WideArcTest, EachRowOfACircleHoldsItsOwnRoot) {
  // Width 1: both circles are the one circle, and the half ring's entry in
  // the table, which the host can read through get_scratch_buffer, is on each
  // row the single point cx + isqrt32(r^2 - y^2) (cx - on the left): the root
  // carried from row to row is the root itself. Radii across the 16-bit
  // range, the table's 768 rows at the circle's top, its middle and its foot
  // (where the root moves by many units a row), both sides.
  for (int r : {1, 2, 3, 7, 100, 383, 1000, 8191, 16384, 32767}) {
    for (int top : {-r, -384, r - 767}) {
      for (int side : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "radius " << r << ", rows from " << top << ", side " << side);
        call("set_window", {0, w(top), 1023, w(top + 767)});
        call("wide_arc", {0, 0, 0, w(-r * side), 0, w(r * side), w(r), 1});
        const host::CallResult scratch = call("get_scratch_buffer");
        for (int k = 0; k < 768; ++k) {
          const int y = top + k;
          const hw::FarPtr at{static_cast<uint16_t>(scratch.ax + 4 * k), scratch.dx};
          const int16_t min = static_cast<int16_t>(read_word(at)),
                        max = static_cast<int16_t>(read_word(hw::FarPtr{static_cast<uint16_t>(at.offset + 2), at.segment}));
          if (y < -r || y > r) {
            ASSERT_GT(min, max) << "row " << y;
            continue;
          }
          const uint32_t v = static_cast<uint32_t>(r) * static_cast<uint32_t>(r) - static_cast<uint32_t>(y * y);
          const int x = side * vgw::isqrt32(v);
          ASSERT_EQ(min, x) << "row " << y;
          ASSERT_EQ(max, x) << "row " << y;
        }
      }
    }
  }
}

TEST_P(WideArcTest, AtOtherDivisorsArcsKeepTheirWorldSize) {
  const std::vector<std::vector<int>> arcs = {{400, 300, 600, 300, 400, 100, 100, 21},
                                              {300, 300, 300, 150, 300, 450, 120, 9},
                                              {300, 300, 300, 450, 300, 150, 60, 31}};
  for (int n : {2, 3}) {
    for (const auto& a : arcs) {
      SCOPED_TRACE(testing::Message() << "divisor " << n << ", radius " << a[6]);
      // The width n (w - 1) + 1 gives the outer radius n times that of width
      // w; divided by n it is w again once made odd.
      std::vector<int> scaled_args;
      for (int v : a) scaled_args.push_back(v * n);
      scaled_args[7] = n * (a[7] - 1) + 1;
      const Pixels scaled = render({{"set_scale", {n}},
                                    {"set_window", {0, 0, 1024 * n - 1, 768 * n - 1}},
                                    {"wide_arc", scaled_args}});
      const Pixels plain = render({{"wide_arc", a}});
      EXPECT_TRUE(within_a_pixel(scaled, plain));
      EXPECT_TRUE(within_a_pixel(plain, scaled));
    }
  }
}

VGW_ON_BOTH_BACKENDS(WideArcTest);

class WideArcCardTest : public ShapesTest {};

TEST_P(WideArcCardTest, RowsDrawTheSameWhicheverWayTheWindowMapsThem) {
  // A ring across rows 511 and 512, so across both banks, drawn with the
  // window the screen and again with a window a column wider on the left and
  // the origin moved to match, which maps every world point to the same
  // pixel: the same picture under OR and XOR, and drawn once each way under
  // XOR nothing is left, the CurrentPoint the same after either.
  const Script arc = {{"wide_arc", {512, 512, 612, 400, 512, 700, 150, 31}}};
  const Script wider = {{"set_window", {-1, 0, 1023, 767}}, {"set_origin", {-1, 0}}};
  for (const char* mode : {"normal_mode", "xor_mode"}) {
    SCOPED_TRACE(mode);
    const Pixels screen = render(Script{{mode, {}}} + arc);
    ASSERT_GT(screen.size(), 10000u);
    EXPECT_EQ(render(Script{{mode, {}}} + wider + arc), screen);
  }
  call("xor_mode");
  run(arc);
  const auto point = current_point();
  EXPECT_EQ(point.second, 512 + 180);  // the outer circle's foot
  run(wider + arc);
  EXPECT_EQ(current_point(), point);
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(WideArcCardTest, JoinedRowsAtOtherDivisorsDrawWhatTheirLinesDraw) {
  // Under OR at divisors above 1 the rows sharing a screen row are joined
  // when the window maps onto the screen. A window one divisor wider on the
  // right maps past column 1023 (at divisor 40, which 16 bits cannot take
  // that far, one wider on the left maps to column -1), so each row goes
  // through its own line, with every point the arc reaches mapped to the
  // same pixel: the same picture and CurrentPoint either way. The arcs
  // (centre, ends and radius in pixels, the width in world units) lie within
  // the table's 2048 world rows and cross screen rows 511 and 512; the first
  // is cut by the window's top, the second by its left, and the third, of
  // width 1, has rows near its top that lie apart; at divisor 40 a screen
  // row holds 40 table rows.
  const std::vector<std::vector<int>> arcs = {{300, 150, 440, 150, 300, 10, 140, 31},
                                              {180, 140, 180, 270, 180, 10, 130, 9},
                                              {500, 140, 500, 10, 500, 270, 130, 1}};
  const std::vector<std::vector<int>> fine = {{300, 25, 320, 25, 300, 5, 20, 1},
                                              {300, 25, 300, 5, 300, 45, 20, 41}};
  for (int n : {2, 3, 4, 7, 40}) {
    for (const auto& a : n == 40 ? fine : arcs) {
      SCOPED_TRACE(testing::Message() << "divisor " << n << ", radius " << a[6]);
      std::vector<int> world;
      for (size_t i = 0; i < 7; ++i) world.push_back(a[i] * n);
      world.push_back(a[7]);
      const auto drawn = [&](int left, int origin, int right) {
        reset_session();
        EXPECT_EQ(open_display(1000), 0);
        run({{"set_scale", {n}},
             {"set_window", {left, 0, right, 768 * n - 1}},
             {"set_origin", {origin, 400}},
             {"wide_arc", world}});
        return std::make_pair(lit_pixels(), current_point());
      };
      const int right = n == 40 ? 800 * n - 1 : 1024 * n - 1;
      const auto joined = drawn(100 * n, 100, right),
                 lines = n == 40 ? drawn(-n, -1, right) : drawn(100 * n, 100, 1025 * n - 1);
      ASSERT_GT(joined.first.size(), 20u);
      EXPECT_EQ(joined.first, lines.first);
      EXPECT_EQ(joined.second, lines.second);
    }
  }
}

TEST_P(WideArcCardTest, RowsBeyondTheTablesWorldRowsAreDrawnToo) {
  // At divisor 4 a window 3072 world rows high holds more rows than the span
  // table's 2048: the rows beyond are drawn as those above. The same arcs in
  // a window from world row 1024 (2048 rows, mapped to the same screen rows)
  // are the reference; one arc lies wholly below world row 2048, one across
  // it.
  const std::vector<std::vector<int>> arcs = {{2000, 2400, 2400, 2400, 2000, 2000, 300, 25},
                                              {1200, 2000, 1200, 1600, 1200, 2400, 350, 17}};
  for (const char* mode : {"normal_mode", "xor_mode"}) {
    for (const auto& a : arcs) {
      SCOPED_TRACE(testing::Message() << mode << ", centre row " << a[1]);
      const auto drawn = [&](int top) {
        reset_session();
        EXPECT_EQ(open_display(4), 0);
        run({{"set_scale", {4}},
             {"set_window", {0, top, 4095, 3071}},
             {"set_origin", {0, top / 4}},
             {mode, {}},
             {"wide_arc", a}});
        return std::make_pair(lit_pixels(), current_point());
      };
      const auto whole = drawn(0), reference = drawn(1024);
      ASSERT_TRUE(std::any_of(reference.first.begin(), reference.first.end(),
                              [](const auto& p) { return p.second >= 520; }));
      EXPECT_EQ(whole.first, reference.first);
      EXPECT_EQ(whole.second, reference.second);
    }
  }
}

VGW_ON_EVERY_CARD(WideArcCardTest);

// The square root itself, on the native build: exact for every perfect
// square, never below the true root rounded down on both sides of every
// first-guess class boundary and up to 2^30, never 0; and no fault beyond.
TEST(IntegerSquareRoot, ExactForSquaresAndNeverBelowTheRoot) {
  EXPECT_EQ(vgw::isqrt32(0), 1);
  for (uint32_t k = 1; k < 32768; ++k) ASSERT_EQ(vgw::isqrt32(k * k), k) << k;
  auto check = [](uint32_t v) {
    const uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
    const uint16_t got = vgw::isqrt32(v);
    EXPECT_GE(got, root) << v;
    EXPECT_NE(got, 0) << v;
  };
  for (uint32_t boundary : {0x40u, 0x400u, 0x4000u, 0x8000u, 0x10000u})
    for (uint32_t v = boundary - 300; v < boundary + 300; ++v) check(v);
  for (uint32_t v = 1; v < (1u << 30); v += 997) check(v);
  for (uint32_t v = (1u << 30) - 70000; v < (1u << 30); ++v) check(v);
  for (uint32_t v : {0x3FFF8000u, 0x40000000u, 0x7FFFFFFFu, 0x80000000u})
    EXPECT_NE(vgw::isqrt32(v), 0) << v;
}

}  // namespace
}  // namespace vgwtest
