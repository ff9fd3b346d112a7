// Pads through the table: the shape chosen by the half sizes, midpoint
// outlines with the obround's straight sides, filled circles row by row,
// filled obrounds as bands, rejection, the CurrentPoint, other divisors.
#include <algorithm>

#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class PadTest : public ShapesTest {};

Script pad(int x, int y, int rx, int ry, int filled) {
  return {{"pad", {x, y, rx, ry, filled}}};
}

Pixels without_row(Pixels p, int row) {
  std::erase_if(p, [row](const auto& q) { return q.second == row; });
  return p;
}

// The midpoint walk of a filled circle of radius r: pair(a, b) for each pair
// of rows at offsets +a and -a, half width b, in the walk's order.
template <class Pair>
void midpoint_pairs(int r, Pair pair) {
  int u = 0, v = r, d = 1 - r;
  do {
    pair(u, v);
    if (d < 0) {
      d += 2 * u + 3;
    } else {
      pair(v, u);
      d += 2 * (u - v) + 5;
      --v;
    }
    ++u;
  } while (u < v);
  if (u == v) pair(u, v);
}

// A filled circle's rows as the `line` calls it is composed of, in the order
// of the midpoint walk.
Script disc_lines(int x, int y, int r) {
  Script lines;
  auto pair = [&](int a, int b) {
    lines.push_back({"line", {x - b, y + a, x + b, y + a}});
    lines.push_back({"line", {x - b, y - a, x + b, y - a}});
  };
  midpoint_pairs(r, pair);
  return lines;
}

TEST_P(PadTest, RadiusOne) {
  // The outline: the four neighbours of the centre, each plotted twice, so
  // that XOR leaves nothing.
  EXPECT_EQ(render(pad(300, 300, 1, 1, 0)),
            (Pixels{{300, 299}, {299, 300}, {301, 300}, {300, 301}}));
  EXPECT_TRUE(render({{"xor_mode", {}}, {"pad", {300, 300, 1, 1, 0}}}).empty());
  // The disc: the centre row, drawn twice, and the points above and below.
  EXPECT_EQ(render(pad(300, 300, 1, 1, 1)),
            (Pixels{{300, 299}, {299, 300}, {300, 300}, {301, 300}, {300, 301}}));
  EXPECT_EQ(render({{"xor_mode", {}}, {"pad", {300, 300, 1, 1, 1}}}),
            (Pixels{{300, 299}, {300, 301}}));
}

TEST_P(PadTest, FilledCirclesPaintEveryRowOnceBetweenTheOutline) {
  for (int r : {2, 3, 5, 13, 40, 101}) {
    SCOPED_TRACE(r);
    const Pixels disc = render(pad(500, 400, r, r, 1));
    EXPECT_EQ(row_extents(disc), row_extents(render(pad(500, 400, r, r, 0))));
    EXPECT_EQ(row_extents(disc).begin()->first, 400 - r);
    EXPECT_EQ(row_extents(disc).rbegin()->first, 400 + r);
    // Under XOR only the centre row, drawn twice, cancels out.
    EXPECT_EQ(render({{"xor_mode", {}}, {"pad", {500, 400, r, r, 1}}}), without_row(disc, 400));
  }
}

TEST_P(PadTest, ObroundOutlines) {
  // rx 10, ry 4: straight sides from x - 6 to x + 6 on rows y +- 4, and half
  // circles of radius 4 centred at x - 6 and x + 6.
  Pixels expected;
  for (const auto& [x, y] : render(pad(294, 300, 4, 4, 0)))
    if (x <= 294) expected.emplace_back(x, y);
  for (const auto& [x, y] : render(pad(306, 300, 4, 4, 0)))
    if (x >= 306) expected.emplace_back(x, y);
  for (int x = 294; x <= 306; ++x) expected.emplace_back(x, 296), expected.emplace_back(x, 304);
  expected = in_screen_order(expected);
  EXPECT_EQ(render(pad(300, 300, 10, 4, 0)), expected);
  // A tall obround is the same turned on its side.
  Pixels turned;
  for (const auto& [x, y] : expected) turned.emplace_back(y, x);
  EXPECT_EQ(render(pad(300, 300, 4, 10, 0)), in_screen_order(turned));
}

TEST_P(PadTest, FilledObroundsAreBandsWithRoundEnds) {
  EXPECT_EQ(render(pad(300, 300, 10, 1, 1)), render({{"fill_rect", {291, 299, 309, 301}}}));
  EXPECT_EQ(render(pad(300, 300, 17, 6, 1)), render({{"wide_line", {289, 300, 311, 300, 13, 2}}}));
  EXPECT_EQ(render(pad(300, 300, 5, 20, 1)), render({{"wide_line", {300, 285, 300, 315, 11, 2}}}));
}

TEST_P(PadTest, HalfSizesCompareAsUnsignedNumbers) {
  // rx -3 is larger than ry 3: a wide obround with horizontal straight sides
  // on rows y +- 3 (from x + 6 back to x - 6), not a tall one.
  const auto rows = row_extents(render(pad(300, 300, -3, 3, 0)));
  EXPECT_EQ(rows.at(297), (std::pair<int, int>{294, 306}));
  EXPECT_EQ(rows.at(303), (std::pair<int, int>{294, 306}));
}

TEST_P(PadTest, NothingIsDrawnForZeroSizesOrOutsideTheWindow) {
  call("set_window", {100, 100, 500, 500});
  const std::vector<std::vector<int>> cases = {{300, 300, 0, 0},   {300, 300, 5, 0},
                                               {300, 300, 0, 5},   {80, 300, 19, 19},
                                               {300, 521, 30, 20}, {521, 300, 20, 5}};
  for (const auto& c : cases) {
    for (uint16_t filled : {0, 1}) {
      call("pad", {static_cast<uint16_t>(c[0]), static_cast<uint16_t>(c[1]),
                   static_cast<uint16_t>(c[2]), static_cast<uint16_t>(c[3]), filled});
      EXPECT_EQ(current_point(),
                std::make_pair(static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1])));
    }
  }
  EXPECT_TRUE(lit_pixels().empty());
  // Partly outside: the points and spans are clipped one by one.
  call("pad", {100, 300, 20, 20, 1});
  // Window (100, 100) at the origin: world x 100 is screen column 0.
  EXPECT_EQ(row_extents(lit_pixels()).at(200), (std::pair<int, int>{0, 20}));
}

TEST_P(PadTest, TheCurrentPoint) {
  struct Case {
    std::vector<uint16_t> words;
    int16_t x, y;
  };
  const Case cases[] = {
      {{300, 300, 9, 9, 0}, 300, 300},  // outlines leave it on the centre
      {{300, 300, 15, 9, 0}, 300, 300},
      {{300, 300, 1, 1, 1}, 300, 299},   // a disc: the right end of its last span
      {{300, 300, 15, 9, 1}, 306, 300},  // a wide obround: the end of its band
      {{300, 300, 9, 15, 1}, 300, 306},
  };
  for (const Case& c : cases) {
    call("pad", std::initializer_list<uint16_t>{c.words[0], c.words[1], c.words[2], c.words[3],
                                                c.words[4]});
    EXPECT_EQ(current_point(), std::make_pair(c.x, c.y));
  }
  // pad_rel: the centre is an offset from the CurrentPoint.
  call("clear_rect", {0, 0, 1023, 767});
  call("move_to", {200, 250});
  call("pad_rel", {100, 50, 15, 9, 0});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{300}, int16_t{300}));
  EXPECT_EQ(lit_pixels(), render(pad(300, 300, 15, 9, 0)));
}

TEST_P(PadTest, AtOtherDivisorsFilledPadsKeepTheirWorldSize) {
  for (int n : {2, 3}) {
    for (const auto& p :
         std::vector<std::vector<int>>{{200, 150, 40, 40}, {200, 150, 7, 7}, {180, 160, 60, 25}}) {
      SCOPED_TRACE(testing::Message() << "divisor " << n << ", pad " << p[2] << " x " << p[3]);
      const Script setup = {{"set_scale", {n}}, {"set_window", {0, 0, 1024 * n - 1, 768 * n - 1}}};
      const Script call = {{"pad", {p[0] * n, p[1] * n, p[2] * n, p[3] * n, 1}}};
      const Pixels scaled = render(setup + call);
      const Pixels plain = render(pad(p[0], p[1], p[2], p[3], 1));
      EXPECT_TRUE(within_a_pixel(scaled, plain));
      EXPECT_TRUE(within_a_pixel(plain, scaled));
      // Each screen row of a disc is painted once: XOR draws it whole.
      if (p[2] == p[3]) {
        EXPECT_EQ(render(Script{{"xor_mode", {}}} + setup + call), scaled);
      }
    }
  }
}

// At divisors above 1 each screen row of a disc is painted once, with the
// widest of the world rows that share it: under OR the picture of all its
// lines, under XOR the same. The window's top moves the rows' phase; its
// bottom, one world row short of a whole screen row, cuts the last disc,
// centred below it.
TEST_P(PadTest, AtOtherDivisorsADiscIsTheUnionOfItsLines) {
  for (int n : {2, 3, 4}) {
    for (int top : {0, 1, 2, 3}) {
      for (const auto& p :
           std::vector<std::vector<int>>{{400, 300, 37}, {401, 299, 16}, {200, 90, 90}, {300, 766, 30}}) {
        SCOPED_TRACE(testing::Message() << "divisor " << n << ", window top " << top << ", radius " << p[2]);
        const Script setup = {{"set_scale", {n}}, {"set_window", {0, top, 1024 * n - 1, 766 * n - 2 + top}}};
        const Script disc = {{"pad", {p[0] * n, p[1] * n, p[2] * n, p[2] * n, 1}}};
        const Pixels picture = render(setup + disc);
        EXPECT_EQ(picture, render(setup + disc_lines(p[0] * n, p[1] * n, p[2] * n)));
        EXPECT_EQ(render(Script{{"xor_mode", {}}} + setup + disc), picture);
      }
    }
  }
}

// At divisor n > 1: the right end of the last row the disc chooses, in the
// walk's order: the centre row, and of the others each one whose offset from
// the window's top (plus 1 above the centre) is a multiple of n, and above
// the centre the window's last row.
std::pair<int16_t, int16_t> scaled_disc_end(int x, int y, int r, int n, int ymin, int ymax) {
  std::pair<int16_t, int16_t> end{0, 0};
  auto pair = [&](int a, int b) {
    for (int upper = 0; upper < 2; ++upper) {
      const int row = upper ? y - a : y + a;
      const int offset = ((row - ymin + upper) % n + n) % n;
      if (a == 0 ? upper == 0 : offset == 0 || (upper && row == ymax))
        end = {static_cast<int16_t>(x + b), static_cast<int16_t>(row)};
    }
  };
  midpoint_pairs(r, pair);
  return end;
}

// Scaled discs drawn whole and those that must be cut, side by side: one
// touching the window's sides and one beyond a side, one touching the
// screen's bottom and one beyond it, one wholly in bank 1 and one across rows
// 511 and 512, and one whose columns end at the last entry the ScaleTable
// rebuilt for divisor 2 (those after it hold divisor 4's). Each is its lines
// under OR (each screen row once, so XOR draws the same), nothing reaches the
// rows below the screen, and the CurrentPoint is the end of its last row
// chosen.
TEST_P(PadTest, ScaledDiscsAreTheirLinesWhetherWholeOrCut) {
  struct Case {
    const char* what;
    int n;
    Script setup;
    int x, y, r;
  };
  const Script scale4 = {{"set_scale", {4}}, {"set_window", {0, 0, 4095, 3071}}};
  const Script scale2 = {{"set_scale", {4}}, {"set_scale", {2}}, {"set_window", {0, 0, 4095, 1535}}};
  const std::vector<Case> cases = {
      {"touching the window's sides", 4, scale4 + Script{{"set_window", {403, 301, 643, 541}}}, 523, 421, 120},
      {"one beyond the window's right", 4, scale4 + Script{{"set_window", {403, 301, 642, 541}}}, 523, 421, 120},
      {"one beyond the window's bottom", 4, scale4 + Script{{"set_window", {403, 301, 643, 540}}}, 523, 421, 120},
      {"touching the screen's bottom", 4, scale4, 2001, 2970, 101},
      {"one beyond the screen's bottom", 4, scale4 + Script{{"set_origin", {0, 1}}}, 2001, 2970, 101},
      {"wholly in bank 1", 4, scale4, 1998, 2500, 450},
      {"across rows 511 and 512", 4, scale4, 2002, 2047, 90},
      {"at divisor 3", 3, {{"set_scale", {3}}, {"set_window", {2, 1, 3071, 2303}}}, 1500, 1100, 77},
      {"to the last entry rebuilt", 2, scale2, 1947, 700, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Script disc = {{"pad", {c.x, c.y, c.r, c.r, 1}}};
    const Pixels picture = render(c.setup + disc);
    EXPECT_EQ(picture, render(c.setup + disc_lines(c.x, c.y, c.r)));
    EXPECT_EQ(render(c.setup + Script{{"xor_mode", {}}} + disc), picture);
    play(session(), c.setup + disc);
    int ymin = 0, ymax = 0;
    for (const HostCall& h : c.setup)
      if (h.operation == "set_window") ymin = h.args[1], ymax = h.args[3];
    EXPECT_EQ(current_point(), scaled_disc_end(c.x, c.y, c.r, c.n, ymin, ymax));
    const std::vector<uint8_t> below = offscreen_bytes();
    EXPECT_TRUE(std::all_of(below.begin(), below.end(), [](uint8_t b) { return b == 0; }));
    play(session(), {{"clear_rect", {0, 0, 4095, 3071}}, {"set_scale", {1}}, {"set_window", {0, 0, 1023, 767}},
                     {"set_origin", {0, 0}}});
  }
}

// The tests that cross banks, on every card.
class PadBankTest : public ShapesTest {};

// A filled circle is the `line` of each of its rows wherever it lies: drawn
// whole when it touches the screen's or the window's edges, cut one pixel
// beyond them, across the bank boundary or wholly in bank 1; under OR, XOR
// and highlight, with the CurrentPoint where the last line leaves it.
TEST_P(PadBankTest, FilledCirclesAreTheirLinesWhereverTheyLie) {
  struct Case {
    const char* what;
    Script setup;
    int x, y, r;
  };
  const std::vector<Case> cases = {
      {"across rows 511 and 512", {}, 500, 512, 40},
      {"wholly in bank 1", {}, 300, 700, 60},
      {"in bank 0 down to row 511", {}, 300, 471, 40},
      {"touching the screen's top left", {}, 30, 30, 30},
      {"touching the screen's bottom right", {}, 998, 742, 25},
      {"one beyond the screen's left", {{"set_origin", {-1, 0}}}, 30, 300, 30},
      {"one beyond the screen's bottom", {{"set_origin", {0, 1}}}, 300, 737, 30},
      {"touching the window's sides", {{"set_window", {470, 370, 530, 430}}}, 500, 400, 30},
      {"one beyond the window's right", {{"set_window", {470, 370, 529, 430}}}, 500, 400, 30},
      {"one beyond the window's top", {{"set_window", {470, 371, 530, 430}}}, 500, 400, 30},
  };
  for (const Script& mode : {Script{}, Script{{"xor_mode", {}}}, Script{{"highlight_mode", {}}}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode.empty() ? "" : " " + mode[0].operation));
      const Script lines = disc_lines(c.x, c.y, c.r);
      const Script disc = {{"pad", {c.x, c.y, c.r, c.r, 1}}};
      EXPECT_EQ(render(c.setup + mode + disc), render(c.setup + mode + lines));
      play(session(), {{"move_to", {1, 2}}});
      play(session(), c.setup + mode + disc);
      const auto& last = lines.back().args;
      EXPECT_EQ(current_point(), std::make_pair(static_cast<int16_t>(last[2]), static_cast<int16_t>(last[3])));
      // Nothing reaches the rows below the screen.
      const std::vector<uint8_t> below = offscreen_bytes();
      EXPECT_TRUE(std::all_of(below.begin(), below.end(), [](uint8_t b) { return b == 0; }));
      play(session(), {{"normal_mode", {}}, {"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 0}}});
    }
  }
}

VGW_ON_BOTH_BACKENDS(PadTest);
VGW_ON_EVERY_CARD(PadBankTest);

}  // namespace
}  // namespace vgwtest
