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

// A filled diagonal band as its `line` calls: the copies of the centre line at
// -(u, v) and (u, v), each followed by the diagonal that joins it to the next
// copy inwards, stepping in to the centre line, which comes last.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Script diagonal_band_as_lines(int x1, int y1, int x2, int y2, int width) {
  const int w = width | 1, off = ((w * 7071 + 5000) / 10000) >> 1;
  int u = y2 > y1 ? off : -off, v = x2 < x1 ? off : -off;
  const int sx = u > 0 ? -1 : u < 0 ? 1 : 0, sy = v > 0 ? -1 : v < 0 ? 1 : 0;
  Script lines;
  do {
    for (int k : {-1, 1}) {
      int q[4] = {x1 + k * u, y1 + k * v, x2 + k * u, y2 + k * v};
      lines.push_back({"line", {q[0], q[1], q[2], q[3]}});
      const int a = k < 0 ? 2 : 0;
      q[a] += k * sx;
      q[3 - a] += k * sy;
      lines.push_back({"line", {q[0], q[1], q[2], q[3]}});
    }
    u += sx;
    v += sy;
  } while (v != 0);
  lines.push_back({"line", {x1, y1, x2, y2}});
  return lines;
}

TEST_P(ShapeRowsTest, ADiagonalBandLeavesWhatItsLinesLeave) {
  // Video memory and the whole state record, the mapped bank among it, after
  // the band and after its lines, at divisors where neighbouring lines share
  // screen pixels, across rows 511 and 512, and with the centre line outside
  // the window.
  struct Case {
    Script setup;
    std::vector<int> band;
  };
  const std::vector<Case> cases = {
      {{}, {300, 200, 500, 400, 21}},
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {1000, 1900, 1400, 2300, 41}},
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {2400, 1900, 2000, 2300, 41}},
      {{{"set_scale", {3}}, {"set_window", {0, 0, 3071, 2303}}}, {900, 1700, 1300, 1300, 33}},
      {{{"set_scale", {4}}, {"set_window", {1212, 0, 4095, 3071}}}, {1000, 1900, 1400, 2300, 41}},
      {{{"set_scale", {2}}, {"set_window", {0, 0, 2047, 1535}}}, {700, 900, 1100, 1300, 41}},
      // The four slants across rows 511 and 512, thin and wide, at divisors
      // that leave the lines' pixels on runs of the screen's diagonals.
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {1800, 1900, 2100, 2200, 9}},
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {2100, 2200, 1800, 1900, 25}},
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {2100, 1900, 1800, 2200, 3}},
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}}, {1800, 2201, 2113, 1888, 1}},
      {{{"set_scale", {7}}, {"set_window", {0, 0, 7167, 5375}}}, {3000, 3000, 3905, 3905, 37}},
      {{{"set_scale", {3}}, {"set_window", {5, 7, 3071, 2303}}, {"set_origin", {3, -2}}},
       {1301, 1299, 1001, 1599, 17}},
      // Copies beside the centre line off the screen's left edge and top.
      {{{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}, {"set_origin", {-21, -19}}},
       {90, 80, 400, 390, 41}},
  };
  // Bands ending near rows 511 and 512 with their centre line pushed off the
  // screen by the origin, so that the copies beside it are the last lines drawn.
  std::vector<Case> edge_cases;
  for (int i = 0; i < 24; ++i) {
    const int divisor = 2 + i % 3, y2 = 512 * divisor + (i / 3) % 8 - 4;
    const int x1 = 40 * divisor + (i % 5), dir = i % 2 ? 1 : -1;
    edge_cases.push_back({{{"set_scale", {divisor}},
                           {"set_window", {0, 0, 1023 * divisor, 767 * divisor}},
                           {"set_origin", {-(x1 / divisor) - (i % 4), 0}}},
                          {x1 + (dir < 0 ? 100 * divisor : 0), y2 - 100 * divisor,
                           x1 + (dir < 0 ? 0 : 100 * divisor), y2, 21 + 4 * (i % 6)}});
  }
  for (const Script& mode : {Script{}, Script{{"xor_mode", {}}}}) {
    for (const Case& c : cases + edge_cases) {
      const auto& b = c.band;
      SCOPED_TRACE("band from " + std::to_string(b[0]) + ", " + std::to_string(b[1]) +
                   (mode.empty() ? "" : " under XOR"));
      auto after = [&](const Script& calls) {
        host::Session s(options);
        const hw::FarPtr seg = s.place_zero(2, "seg"), st = s.place_zero(1, "st");
        s.call("open_display", {seg.segment, seg.offset, 4, st.segment, st.offset});
        play(s, c.setup + mode + calls + Script{{"move_to", {b[2], b[3]}}});
        std::vector<uint8_t> all = s.backend().state_bytes();
        for (const auto& plane : s.machine().vga.planes()) all.insert(all.end(), plane.begin(), plane.end());
        return all;
      };
      EXPECT_TRUE(after({{"wide_line", {b[0], b[1], b[2], b[3], b[4], 1}}}) ==
                  after(diagonal_band_as_lines(b[0], b[1], b[2], b[3], b[4])));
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
