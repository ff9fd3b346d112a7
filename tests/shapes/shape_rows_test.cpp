// Filled shapes paint their rows as the composed calls do: a filled circle
// is the `line` of each of its midpoint rows, in the same order, whatever the
// window (cut through, turned inside out), the origin or the raster
// operation, with the CurrentPoint where the last line leaves it; rows of
// pads and arcs cut by the window are the unclipped rows cut to it; a
// scan-filled band paints each row once, so XOR draws it as OR does.
#include "shapes/wide_arc.hpp"

#include <cmath>

#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class ShapeRowsTest : public ShapesTest {};

// The rows of a filled circle, as `line` calls in the order the midpoint
// walk gives them: for each step the rows u below and above the centre,
// v to either side, and where v is about to step, the rows v away, u wide.
Script disc_as_lines(int x, int y, int r) {
  Script lines;
  auto pair = [&](int a, int b) {
    lines.push_back({"line", {x - b, y + a, x + b, y + a}});
    lines.push_back({"line", {x - b, y - a, x + b, y - a}});
  };
  int u = 0, v = r, d = 1 - r, e = 1, se = 1 - 2 * r;
  do {
    pair(u, v);
    e += 2;
    if (d < 0) {
      se += 2;
      d += e;
    } else {
      pair(v, u);
      se += 4;
      d += se;
      --v;
    }
    ++u;
  } while (u < v);
  if (u == v) pair(u, v);
  return lines;
}

TEST_P(ShapeRowsTest, AFilledCircleIsTheLineOfEachOfItsRows) {
  struct Case {
    const char* what;
    Script setup;
    int x, y, r;
  };
  const std::vector<Case> cases = {
      {"inside the window", {}, 500, 400, 37},
      {"cut by every side", {{"set_window", {480, 380, 520, 430}}, {"set_origin", {300, 200}}}, 500, 400, 37},
      {"window turned inside out across", {{"set_window", {520, 300, 480, 500}}}, 500, 400, 30},
      {"window turned inside out down", {{"set_window", {300, 420, 700, 380}}}, 500, 400, 30},
      {"origin beyond the screen's left", {{"set_origin", {-480, 0}}}, 500, 400, 30},
      {"rows mapping below the screen", {{"set_origin", {0, 700}}}, 100, 60, 30},
      {"a row of one pixel", {{"set_window", {529, 0, 1023, 767}}}, 500, 400, 30},
  };
  for (const Script& mode : {Script{}, Script{{"xor_mode", {}}}, Script{{"highlight_mode", {}}}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode.empty() ? "" : " " + mode[0].operation));
      const Script lines = disc_as_lines(c.x, c.y, c.r);
      EXPECT_EQ(render(c.setup + mode + Script{{"pad", {c.x, c.y, c.r, c.r, 1}}}),
                render(c.setup + mode + lines));
      // The CurrentPoint: the right end of the last row handed to `line`,
      // drawn or not.
      play(session(), {{"move_to", {1, 2}}});
      play(session(), c.setup + mode + Script{{"pad", {c.x, c.y, c.r, c.r, 1}}});
      const auto& last = lines.back().args;
      const bool rejected = c.x - c.r > 1023 || c.x + c.r < 0;
      if (!rejected) {
        EXPECT_EQ(current_point(), std::make_pair(static_cast<int16_t>(last[2]), static_cast<int16_t>(last[3])));
      }
      play(session(), {{"normal_mode", {}}, {"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 0}}});
    }
  }
}

// The pixels of `whole` inside the rectangle, moved so that its corner is (0, 0).
Pixels cut_to(const Pixels& whole, int x0, int y0, int x1, int y1) {
  Pixels out;
  for (const auto& [x, y] : whole)
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1) out.emplace_back(x - x0, y - y0);
  return out;
}

TEST_P(ShapeRowsTest, RowsCutByTheWindowAreTheWholeRowsCutToIt) {
  const std::vector<Script> shapes = {
      {{"pad", {500, 400, 60, 60, 1}}},
      {{"pad", {500, 400, 90, 30, 1}}},
      {{"wide_arc", {500, 400, 500, 300, 500, 500, 70, 21}}},
      {{"wide_arc", {500, 400, 420, 400, 500, 330, 50, 31}}},
  };
  const std::vector<std::vector<int>> windows = {
      {470, 0, 1023, 767}, {0, 0, 530, 767}, {0, 370, 1023, 767}, {0, 0, 1023, 430}, {450, 350, 560, 420}};
  for (const Script& mode : {Script{}, Script{{"xor_mode", {}}}, Script{{"highlight_mode", {}}}}) {
    for (const Script& shape : shapes) {
      const Pixels whole = render(mode + shape);
      ASSERT_FALSE(whole.empty());
      for (const auto& w : windows) {
        SCOPED_TRACE(shape[0].operation + " in window from " + std::to_string(w[0]) + ", " +
                     std::to_string(w[1]));
        EXPECT_EQ(render(Script{{"set_window", {w[0], w[1], w[2], w[3]}}} + mode + shape),
                  cut_to(whole, w[0], w[1], w[2], w[3]));
      }
    }
  }
}

TEST_P(ShapeRowsTest, AScanFilledBandPaintsEachRowOnce) {
  for (int divisor : {1, 2, 3}) {
    for (const auto& band : std::vector<std::vector<int>>{
             {100, 100, 900, 500, 21, 1}, {800, 80, 200, 700, 35, 1}, {50, 700, 1000, 650, 9, 1}}) {
      SCOPED_TRACE("divisor " + std::to_string(divisor));
      const Script setup = {{"set_scale", {divisor}}};
      const Pixels plain = render(setup + Script{{"wide_line", band}});
      ASSERT_FALSE(plain.empty());
      EXPECT_EQ(render(setup + Script{{"xor_mode", {}}, {"wide_line", band}}), plain);
    }
  }
}

VGW_ON_BOTH_BACKENDS(ShapeRowsTest);

// The circular edges of arcs carry the root from row to row: that relies on
// isqrt32 (v) being the one g with g * g - g <= v < g * g + g for every v up
// to 32767 squared. Every v of the first 2^22 and a stride beyond.
TEST(IntegerSquareRoot, IsTheOneRootBetweenItsBounds) {
  auto check = [](uint32_t v) {
    const uint64_t g = vgw::isqrt32(v);
    ASSERT_TRUE(g * g - g <= v && v < g * g + g) << v << " gives " << g;
  };
  for (uint32_t v = 0; v < (1u << 22); ++v) check(v);
  for (uint32_t v = 1u << 22; v <= 32767u * 32767u; v += 4099) check(v);
  check(32767u * 32767u);
}

}  // namespace
}  // namespace vgwtest
