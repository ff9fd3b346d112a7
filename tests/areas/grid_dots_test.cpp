// Grid dots over the window and point lists in world units.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// The lattice x0 + i * step, y0 + j * step, rows first.
Pixels lattice(int x0, int y0, int step, int columns, int rows) {
  Pixels out;
  // Rows form the outer loop because tests compare this list in order with lit_pixels(), which
  // lists the pixels row by row.
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) out.emplace_back(x0 + i * step, y0 + j * step);
  return out;
}

// The window spans world units 0 to 1000 by 0 to 500 with its corner on pixel (0, 0). Until a test
// calls set_scale, one world unit is one pixel.
class GridDotsTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(4), 0);
    call("set_window", {0, 0, 1000, 500});
    call("set_origin", {0, 0});
  }
  // The count is passed apart from the list's length, so a test can stop short of the last pair or
  // pass a negative count as a 16-bit word.
  void plot_points(std::initializer_list<uint16_t> pairs, int count) {
    const hw::FarPtr list = place_words(pairs, "points");
    call("plot_points", {w(count), list.segment, list.offset});
  }
};

// Both edges carry dots: 1000 / 100 + 1 = 11 columns and 500 / 100 + 1 = 6 rows.
TEST_P(GridDotsTest, DotsCoverTheWindowFromItsCorner) {
  call("grid_dots", {100});
  EXPECT_EQ(lit_pixels(), lattice(0, 0, 100, 11, 6));
}

// The dots are counted in world units, so the grid stays 11 by 6. Only the step is divided, and
// the part lost in 100 / 3 = 33 adds up along the row.
TEST_P(GridDotsTest, TheStepIsTheSpacingDividedByTheDivisor) {
  call("set_scale", {3});
  call("grid_dots", {100});
  // Eleven columns at x = 0, 33, ..., 330, although the window's right edge
  // maps to column 333.
  EXPECT_EQ(lit_pixels(), lattice(0, 0, 33, 11, 6));
}

TEST_P(GridDotsTest, TheOriginPlacesTheFirstDot) {
  call("set_origin", {7, 9});
  call("set_window", {0, 0, 20, 10});
  call("grid_dots", {10});
  EXPECT_EQ(lit_pixels(), lattice(7, 9, 10, 3, 2));
}

// A width of 0 gives 0 / 100 + 1 = 1 column, and so does any width below the spacing: 999 / 1000 +
// 1 = 1.
TEST_P(GridDotsTest, NarrowWindowsGetOneColumn) {
  call("set_window", {0, 0, 0, 500});
  call("grid_dots", {100});
  EXPECT_EQ(lit_pixels(), lattice(0, 0, 100, 1, 6));
  // The window is still one column wide here, and that column holds all the dots to be cleared.
  call("clear_rect", {0, 0, 1000, 500});
  call("set_window", {0, 0, 999, 500});
  call("grid_dots", {1000});
  EXPECT_EQ(lit_pixels(), lattice(0, 0, 0, 1, 1));
}

// The spacing 3 at divisor 4 gives a step of 3 / 4 = 0, while the counts still come from the
// undivided spacing.
TEST_P(GridDotsTest, AStepOfZeroPutsEveryDotOnTheFirstPixel) {
  call("set_scale", {4});
  call("set_origin", {50, 60});
  call("grid_dots", {3});  // 334 x 167 dots on one pixel
  EXPECT_EQ(lit_pixels(), (Pixels{{50, 60}}));
  // Under XOR the pixel is toggled columns x rows times: an odd number
  // (5 x 3) leaves it toggled, an even number (5 x 2) does not.
  call("clear_rect", {0, 0, 1000, 500});
  call("xor_mode");
  call("set_window", {0, 0, 12, 8});
  call("grid_dots", {3});
  EXPECT_EQ(lit_pixels(), (Pixels{{50, 60}}));
  call("set_window", {0, 0, 12, 5});
  call("grid_dots", {3});
  // The pixel was lit by the 5 x 3 grid, and ten more toggles leave it so. The fifteen that follow
  // turn it off.
  EXPECT_EQ(lit_pixels(), (Pixels{{50, 60}}));
  call("set_window", {0, 0, 12, 8});
  call("grid_dots", {3});
  EXPECT_TRUE(lit_pixels().empty());
}

// Only the offset axis shrinks; the rows remain 500 / 100 + 1 = 6.
TEST_P(GridDotsTest, OffsetsMoveTheFirstDotAndShortenTheGrid) {
  call("set_scale", {2});
  call("set_origin", {5, 0});
  call("grid_dots_offset", {100, 40, 0});
  // 960 / 100 + 1 columns from 40 / 2 + 5, step 50.
  EXPECT_EQ(lit_pixels(), lattice(25, 0, 50, 10, 6));
}

// An offset too large on either axis drops the whole grid. One equal to the window's extent still
// leaves 0 / 100 + 1 = 1 dot, in the far corner.
TEST_P(GridDotsTest, AnOffsetBeyondTheWindowDrawsNothing) {
  call("grid_dots_offset", {100, 1001, 0});
  call("grid_dots_offset", {100, 0, 501});
  EXPECT_TRUE(lit_pixels().empty());
  call("grid_dots_offset", {100, 1000, 500});
  EXPECT_EQ(lit_pixels(), (Pixels{{1000, 500}}));
}

TEST_P(GridDotsTest, XorTwiceRemovesTheGrid) {
  call("set_colour", {3});
  call("fill_rect", {0, 0, 200, 200});
  call("xor_mode");
  call("grid_dots", {20});
  // (20, 40) lies on the grid, so colour 3 over colour 3 gives 0; its neighbour at 21 is
  // untouched.
  EXPECT_EQ(pixel(20, 40), 3 ^ 3);
  EXPECT_EQ(pixel(21, 40), 3);
  call("grid_dots", {20});
  // Inside the filled square and out to the window's far corner alike.
  const Pixels lit = lit_pixels();
  // Both corners of the square belong to it, hence 201 pixels a side.
  EXPECT_EQ(lit.size(), 201u * 201u);
  for (const auto& [x, y] : lit) {
    ASSERT_TRUE(x <= 200 && y <= 200 && pixel(x, y) == 3) << x << "," << y;
  }
}

TEST_P(GridDotsTest, ColourAndRasterOperationAreLoadedOncePerGrid) {
  call("set_colour", {4});
  const machine::VgaCounters before = machine().vga.counters();
  call("grid_dots", {100});
  const machine::VgaCounters& after = machine().vga.counters();
  EXPECT_EQ(pixel(100, 100), 4);
  EXPECT_EQ(after.port_writes - before.port_writes, 2u);
  // One write for each of the 11 x 6 dots; the two port writes do not grow with the grid.
  EXPECT_EQ(after.window_writes - before.window_writes, 66u);
}

TEST_P(GridDotsTest, DotsOffTheScreenAreSkipped) {
  call("set_window", {0, 0, 3000, 3000});
  call("set_origin", {w(-95), w(-50)});
  call("grid_dots", {100});
  // Columns from -95: the first on the screen is 5; rows from -50: 50.
  EXPECT_EQ(lit_pixels(), lattice(5, 50, 100, 11, 8));
  // Clear before the origin moves: from (1000, 700) the rectangle would miss everything above and
  // to the left.
  call("clear_rect", {0, 0, 3000, 3000});
  call("set_origin", {1000, 700});
  call("grid_dots", {10});
  EXPECT_EQ(lit_pixels(), lattice(1000, 700, 10, 3, 7));
}

// The third pair lands on (100, 110), not (110, 110): it is added to the first point, not to the
// one before it. The CurrentPoint stays where move_to left it.
TEST_P(GridDotsTest, PointsAreOffsetsFromTheFirst) {
  call("move_to", {7, 8});
  plot_points({100, 100, 10, 0, 0, 10}, 3);
  EXPECT_EQ(lit_pixels(), (Pixels{{100, 100}, {110, 100}, {100, 110}}));
  EXPECT_EQ(state().state.cur_x, 7);
  EXPECT_EQ(state().state.cur_y, 8);
}

// The third pair ends the list although the count is 4, so (105, 105) stays dark.
TEST_P(GridDotsTest, APairOfZerosEndsTheList) {
  plot_points({100, 100, 10, 0, 0, 0, 5, 5}, 4);
  EXPECT_EQ(lit_pixels(), (Pixels{{100, 100}, {110, 100}}));
}

TEST_P(GridDotsTest, TheFirstPairMayBeTheOrigin) {
  plot_points({0, 0, 3, 4}, 2);
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}, {3, 4}}));
}

TEST_P(GridDotsTest, CountOnePlotsTheFirstPointOnly) {
  call("move_to", {1, 2});
  plot_points({50, 60, 1, 1, 2, 2}, 1);
  EXPECT_EQ(lit_pixels(), (Pixels{{50, 60}}));
  EXPECT_EQ(state().state.cur_x, 1);
  EXPECT_EQ(state().state.cur_y, 2);
}

// Window corner (10, 10) is pixel (0, 0). Offset 90 reaches world 100, the last one inside; 91 and
// -1 fall outside, and the pairs after them are still plotted.
TEST_P(GridDotsTest, PointsOutsideTheWindowAreSkippedOneByOne) {
  call("set_window", {10, 10, 100, 100});
  call("set_origin", {0, 0});
  plot_points({10, 10, w(-1), 0, 90, 90, 91, 0, 0, 91, 45, 45}, 6);
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}, {45, 45}, {90, 90}}));
}

// Points truncate: 407 / 4 = 101 and 408 / 4 = 102.
TEST_P(GridDotsTest, PointsMapAtTheDivisor) {
  call("set_scale", {4});
  plot_points({400, 40, 7, 0, 8, 4}, 3);
  EXPECT_EQ(lit_pixels(), (Pixels{{100, 10}, {101, 10}, {102, 11}}));
}

// The count is signed. -32768 is the edge case: decremented in 16 bits before the test, it would
// wrap to 32767.
TEST_P(GridDotsTest, CountsBelowOneDrawNothing) {
  plot_points({100, 100}, 0);
  plot_points({100, 100}, -1);
  plot_points({100, 100}, -32768);
  EXPECT_TRUE(lit_pixels().empty());
}

VGW_ON_BOTH_BACKENDS(GridDotsTest);

}  // namespace
}  // namespace vgwtest
