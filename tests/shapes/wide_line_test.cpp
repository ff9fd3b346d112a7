// Wide lines through the table: the odd width, the corners of every direction,
// the outline, the rectangle, diagonal and scan fills, round ends, rejection,
// the rows the scan fill may paint, and the CurrentPoint.
#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class WideLineTest : public ShapesTest {};

Script band(int x1, int y1, int x2, int y2, int width, int style) {
  return {{"wide_line", {x1, y1, x2, y2, width, style}}};
}

// Bands in every direction: axis-parallel, diagonal, steep, flat, zero-length.
const std::vector<std::vector<int>> kDirections = {
    {300, 300, 420, 300}, {420, 300, 300, 300}, {300, 300, 300, 420}, {300, 420, 300, 300},
    {300, 300, 400, 400}, {400, 300, 300, 400}, {300, 300, 403, 404}, {300, 300, 330, 460},
    {300, 300, 460, 250}, {460, 380, 300, 300}, {300, 300, 300, 300}};

TEST_P(WideLineTest, EvenWidthsDrawAsTheNextOddOne) {
  for (const auto& d : kDirections) {
    for (int style : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message()
                   << d[0] << "," << d[1] << " to " << d[2] << "," << d[3] << " style " << style);
      EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 4, style)),
                render(band(d[0], d[1], d[2], d[3], 5, style)));
    }
  }
}

TEST_P(WideLineTest, StylesChooseOutlineFlatOrRoundEnds) {
  for (const auto& d : kDirections) {
    SCOPED_TRACE(testing::Message() << d[0] << "," << d[1] << " to " << d[2] << "," << d[3]);
    const Pixels flat = render(band(d[0], d[1], d[2], d[3], 11, 1));
    // Any style but 0 and 2 fills with flat ends; only the low byte counts.
    EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 11, 3)), flat);
    EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 11, 0x0201)), flat);
    EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 11, 0x0100)),
              render(band(d[0], d[1], d[2], d[3], 11, 0)));
    // Round ends are the filled circles of radius h on both endpoints.
    EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 11, 2)),
              render(band(d[0], d[1], d[2], d[3], 11, 1) +
                     Script{{"pad", {d[0], d[1], 5, 5, 1}}, {"pad", {d[2], d[3], 5, 5, 1}}}));
    // Widths 1 to 3 never get them.
    EXPECT_EQ(render(band(d[0], d[1], d[2], d[3], 3, 2)),
              render(band(d[0], d[1], d[2], d[3], 3, 1)));
  }
}

TEST_P(WideLineTest, AxisParallelBandsAreRectangles) {
  EXPECT_EQ(render(band(420, 300, 300, 300, 7, 1)), render({{"fill_rect", {300, 297, 420, 303}}}));
  EXPECT_EQ(render(band(300, 300, 420, 300, 7, 1)), render({{"fill_rect", {300, 297, 420, 303}}}));
  EXPECT_EQ(render(band(300, 420, 300, 300, 9, 1)), render({{"fill_rect", {296, 300, 304, 420}}}));
  // A zero-length band is a vertical bar of 2h + 1 units, plus two coincident
  // circles with round ends.
  EXPECT_EQ(render(band(300, 300, 300, 300, 5, 2)),
            render({{"fill_rect", {300, 298, 300, 302}}, {"pad", {300, 300, 2, 2, 1}}}));
  // Width 1: the outline collapses onto the centre line, the fill onto a one-unit line.
  EXPECT_EQ(render(band(300, 300, 420, 300, 1, 0)), render({{"line", {300, 300, 420, 300}}}));
  EXPECT_EQ(render(band(300, 300, 300, 300, 1, 1)), (Pixels{{300, 300}}));
}

TEST_P(WideLineTest, OutlinesJoinTheFourCorners) {
  // dx 3, dy 4, width 5: corners (x1 + 2, y1 - 1), (x1 - 2, y1 + 1), (x2 + 2, y2 - 1), (x2 - 2, y2
  // + 1).
  EXPECT_EQ(render(band(100, 100, 103, 104, 5, 0)), render({{"line", {102, 99, 98, 101}},
                                                            {"line", {102, 99, 105, 103}},
                                                            {"line", {101, 105, 98, 101}},
                                                            {"line", {101, 105, 105, 103}}}));
  // dx 3, dy 6, width 13: the length's iteration runs 7, 6, 7, 6 ... and its
  // eighth value, 6, is the length: offsets (6, -3), where 7 would give (5, -3).
  EXPECT_EQ(render(band(100, 100, 103, 106, 13, 0)),
            render({{"line", {106, 97, 94, 103}},
                    {"line", {106, 97, 109, 103}},
                    {"line", {97, 109, 94, 103}},
                    {"line", {97, 109, 109, 103}}}));
  // A horizontal outline: the corners are (x, y1 +- h) at both ends.
  EXPECT_EQ(render(band(100, 100, 200, 100, 9, 0)), render({{"line", {100, 104, 100, 96}},
                                                            {"line", {100, 104, 200, 104}},
                                                            {"line", {200, 96, 100, 96}},
                                                            {"line", {200, 96, 200, 104}}}));
}

TEST_P(WideLineTest, DiagonalBandOfWidth7IsNineParallelDiagonals) {
  // off 2: the centre line x - y = 0 and four parallel diagonals on each side;
  // the copies at even distances run between the ends, the ones between them
  // one step further at each end.
  Pixels expected;
  for (int k = -4; k <= 4; ++k) {
    const int from = k % 2 ? 199 : 200, to = k % 2 ? 301 : 300;
    for (int s = from; s <= to; s += 2) expected.emplace_back((s + k) / 2, (s - k) / 2);
  }
  expected = in_screen_order(expected);
  EXPECT_EQ(render(band(100, 100, 150, 150, 7, 1)), expected);
  EXPECT_EQ(render(band(150, 150, 100, 100, 7, 1)), expected);
}

TEST_P(WideLineTest, ScanFillPaintsEachRowBetweenTheOutlineEdges) {
  const std::vector<std::vector<int>> bands = {{300, 300, 403, 404, 5},  {300, 300, 330, 460, 25},
                                               {300, 300, 460, 250, 15}, {460, 380, 300, 300, 9},
                                               {500, 100, 499, 700, 13}, {100, 500, 900, 503, 21}};
  for (const auto& b : bands) {
    SCOPED_TRACE(testing::Message()
                 << b[0] << "," << b[1] << " to " << b[2] << "," << b[3] << " width " << b[4]);
    const Pixels fill = render(band(b[0], b[1], b[2], b[3], b[4], 1));
    EXPECT_EQ(row_extents(fill), row_extents(render(band(b[0], b[1], b[2], b[3], b[4], 0))));
    // No row has a gap.
    size_t pixels = 0;
    for (const auto& [y, e] : row_extents(fill)) pixels += e.second - e.first + 1;
    EXPECT_EQ(pixels, fill.size());
  }
}

TEST_P(WideLineTest, ObliqueBandsOutsideTheWindowDrawNothing) {
  call("set_window", {100, 100, 500, 500});
  for (int style : {0, 1, 2}) {
    call("wide_line", {10, 200, 60, 260, 21, static_cast<uint16_t>(style)});  // left of the window
    EXPECT_EQ(current_point(), std::make_pair(int16_t{60}, int16_t{260}));
    call("wide_line", {20, 200, 70, 290, 21, static_cast<uint16_t>(style)});
    call("wide_line", {200, 600, 300, 650, 21, static_cast<uint16_t>(style)});  // below it
  }
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(WideLineTest, ScanFillReachesPastTheWindowToTheScreenEdge) {
  // The window's left edge lies on screen column 200. A band past it is
  // painted beyond that column, and rows whose points all lie left of the
  // window end where the band ends. The same mapping with a wider window
  // gives the same picture.
  const Script narrow = {{"set_window", {100, 100, 500, 500}}, {"set_origin", {200, 100}}};
  const Script wide = {{"set_window", {-100, 100, 900, 500}}, {"set_origin", {0, 100}}};
  const Script trace = band(20, 120, 150, 400, 9, 1);
  const Pixels p = render(narrow + trace);
  EXPECT_EQ(p, render(wide + trace));
  EXPECT_EQ(row_extents(p).at(122), (std::pair<int, int>{116, 126}));
  // Past the screen's left edge the rows are clamped to column 0.
  const Script shifted = {{"set_window", {100, 100, 500, 500}}, {"set_origin", {50, 100}}};
  const Script far_left = {{"set_window", {-1000, 100, 500, 500}}, {"set_origin", {-1050, 100}}};
  const Script long_trace = band(-200, 150, 300, 400, 15, 1);
  const Pixels q = render(shifted + long_trace);
  EXPECT_EQ(q, render(far_left + long_trace));
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(row_extents(q).begin()->second.first, 0);
}

TEST_P(WideLineTest, ScanFillKeepsToTheScreenRowsAndTheScratchArea) {
  // Origin above the screen: no row above screen row 0 is painted, and the
  // table's 2048 entries reach screen row 547.
  run({{"set_window", {0, 0, 1023, 4000}},
       {"set_origin", {0, -1500}},
       {"wide_line", {300, 1400, 320, 2400, 31, 1}}});
  auto rows = row_extents(lit_pixels());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.begin()->first, 0);
  EXPECT_EQ(rows.rbegin()->first, 547);
  // A window whose rows land below the screen: only the rows down to 767.
  call("clear_rect", {0, 0, 1023, 4000});
  run({{"set_origin", {0, 700}}, {"wide_line", {300, 0, 330, 100, 9, 1}}});
  rows = row_extents(lit_pixels());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.rbegin()->first, 767);
}

TEST_P(WideLineTest, WithoutAScratchBufferTheScanFillDrawsNothing) {
  call("free_buffers");
  call("wide_line", {300, 300, 403, 404, 15, 1});
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(current_point(), std::make_pair(int16_t{403}, int16_t{404}));
  // Outlines, rectangles and diagonals need no table.
  call("wide_line", {300, 300, 403, 404, 15, 0});
  call("wide_line", {100, 100, 200, 100, 15, 1});
  call("wide_line", {100, 200, 200, 300, 15, 1});
  EXPECT_EQ(lit_pixels(), render(band(300, 300, 403, 404, 15, 0) + band(100, 100, 200, 100, 15, 1) +
                                 band(100, 200, 200, 300, 15, 1)));
}

TEST_P(WideLineTest, TheCurrentPointEndsAtTheEndPoint) {
  for (const auto& d : kDirections) {
    for (int style : {0, 1, 2}) {
      call("move_to", {1, 2});
      call("wide_line",
           {static_cast<uint16_t>(d[0]), static_cast<uint16_t>(d[1]), static_cast<uint16_t>(d[2]),
            static_cast<uint16_t>(d[3]), 9, static_cast<uint16_t>(style)});
      EXPECT_EQ(current_point(),
                std::make_pair(static_cast<int16_t>(d[2]), static_cast<int16_t>(d[3])));
    }
  }
  // wide_line_rel draws from the CurrentPoint.
  call("clear_rect", {0, 0, 1023, 767});
  call("move_to", {300, 300});
  call("wide_line_rel", {103, 104, 15, 2});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{403}, int16_t{404}));
  EXPECT_EQ(lit_pixels(), render(band(300, 300, 403, 404, 15, 2)));
}

TEST_P(WideLineTest, AtOtherDivisorsBandsKeepTheirWorldSize) {
  // Filled bands, oblique with round ends, diagonal and axis-parallel, at
  // divisors 2 and 3 cover what the same bands cover at divisor 1 with every
  // value divided by the divisor.
  const std::vector<std::vector<int>> bands = {{60, 90, 420, 300, 21, 2},
                                               {60, 300, 420, 90, 15, 1},
                                               {60, 60, 300, 300, 13, 1},
                                               {60, 60, 60, 300, 9, 1},
                                               {300, 120, 90, 450, 33, 2}};
  for (int n : {2, 3}) {
    for (const auto& b : bands) {
      SCOPED_TRACE(testing::Message() << "divisor " << n << ", band " << b[0] << "," << b[1]
                                      << " to " << b[2] << "," << b[3] << " width " << b[4]);
      const Pixels scaled =
          render({{"set_scale", {n}},
                  {"set_window", {0, 0, 1024 * n - 1, 768 * n - 1}},
                  {"wide_line", {b[0] * n, b[1] * n, b[2] * n, b[3] * n, b[4] * n, b[5]}}});
      const Pixels plain = render(band(b[0], b[1], b[2], b[3], b[4], b[5]));
      EXPECT_TRUE(within_a_pixel(scaled, plain));
      EXPECT_TRUE(within_a_pixel(plain, scaled));
    }
  }
}

VGW_ON_BOTH_BACKENDS(WideLineTest);

}  // namespace
}  // namespace vgwtest
