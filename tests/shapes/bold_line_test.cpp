// Bold lines through the table: the three lines of each direction at
// divisors 1 and 2, copies beside steep and flat lines, the plain line at
// coarser divisors, and the CurrentPoint.
#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class BoldLineTest : public ShapesTest {};

// Turns each {x1, y1, x2, y2} entry into one absolute "line" call, keeping the order given.
Script lines(std::initializer_list<std::vector<int>> ends) {
  Script s;
  for (const auto& e : ends) s.push_back({"line", e});
  return s;
}

TEST_P(BoldLineTest, EachDirectionDrawsTheLineAndTwoCopies) {
  struct Case {
    const char* name;
    std::vector<int> bold;  // x1, y1, x2, y2
    Script expected;
  };
  // Each expected script lists the two copies first and the line itself last. On a diagonal the
  // two ends of a copy shift along different axes: for (300, 300) to (305, 295) the first copy
  // starts one pixel left and ends one pixel up, so it runs 6 by 6 pixels instead of 5 by 5 and
  // keeps its slope.
  const Case cases[] = {
      {"zero length: three points",
       {300, 300, 300, 300},
       lines({{299, 300, 299, 300}, {301, 300, 301, 300}, {300, 300, 300, 300}})},
      {"vertical",
       {300, 300, 300, 340},
       lines({{299, 300, 299, 340}, {301, 300, 301, 340}, {300, 300, 300, 340}})},
      {"horizontal",
       {340, 300, 300, 300},
       lines({{300, 299, 340, 299}, {300, 301, 340, 301}, {300, 300, 340, 300}})},
      {"diagonal, opposite signs",
       {300, 300, 305, 295},
       lines({{299, 300, 305, 294}, {300, 301, 306, 295}, {300, 300, 305, 295}})},
      {"diagonal, same signs",
       {300, 300, 320, 320},
       lines({{300, 299, 321, 320}, {299, 300, 320, 321}, {300, 300, 320, 320}})},
      // Steep and flat lines have their copies beside them, so that they are
      // three pixels thick.
      {"steep",
       {300, 300, 301, 310},
       lines({{299, 300, 300, 310}, {301, 300, 302, 310}, {300, 300, 301, 310}})},
      {"flat",
       {300, 300, 340, 288},
       lines({{300, 299, 340, 287}, {300, 301, 340, 289}, {300, 300, 340, 288}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render({{"bold_line", c.bold}}), render(c.expected));
  }
  // An extent holds a row's first and last lit column, so a difference of 2 means the row spans
  // three columns.
  const auto rows = row_extents(render({{"bold_line", {300, 300, 301, 310}}}));
  for (const auto& [y, e] : rows) EXPECT_GE(e.second - e.first, 2) << "row " << y;
}

TEST_P(BoldLineTest, AtDivisorTwoTheCopiesAreNeighbouringColumns) {
  const Script setup = {{"set_scale", {2}}, {"set_window", {0, 0, 2047, 1535}}};
  // World x 600 is screen column 300, and the copies at world 598 and 602 are columns 299 and 301.
  // The expected lines are therefore given in screen coordinates, without the setup.
  EXPECT_EQ(render(setup + Script{{"bold_line", {600, 600, 600, 680}}}),
            render(lines({{299, 300, 299, 340}, {301, 300, 301, 340}, {300, 300, 300, 340}})));
  // A shift of one screen pixel is 2 world units here, so the diagonal copies run 42 by 42 units
  // beside a line of 40 by 40.
  EXPECT_EQ(render(setup + Script{{"bold_line", {600, 600, 640, 640}}}),
            render(setup + Script{{"line", {600, 598, 642, 640}},
                                  {"line", {598, 600, 640, 642}},
                                  {"line", {600, 600, 640, 640}}}));
  EXPECT_EQ(render(setup + Script{{"bold_line", {600, 600, 602, 620}}}),
            render(setup + Script{{"line", {598, 600, 600, 620}},
                                  {"line", {602, 600, 604, 620}},
                                  {"line", {600, 600, 602, 620}}}));
}

TEST_P(BoldLineTest, AboveDivisorTwoABoldLineIsAPlainLine) {
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    // The window grows with the divisor, to 3071 by 2303 at 3, and both scripts need the same
    // starting point because the calls compared are relative.
    const Script setup = {{"set_scale", {n}},
                          {"set_window", {0, 0, 1024 * n - 1, 768 * n - 1}},
                          {"move_to", {900, 600}}};
    for (const std::vector<int>& d :
         std::vector<std::vector<int>>{{0, 0}, {0, 90}, {-90, 0}, {45, -45}, {300, 70}}) {
      EXPECT_EQ(render(setup + Script{{"bold_line_rel", d}}),
                render(setup + Script{{"line_rel", d}}));
    }
  }
}

TEST_P(BoldLineTest, TheCurrentPointEndsAtTheEndPoint) {
  for (int n : {1, 2, 3}) {
    call("set_scale", {static_cast<uint16_t>(n)});
    for (const std::vector<int>& d :
         std::vector<std::vector<int>>{{0, 0}, {0, 30}, {-30, 0}, {5, -5}, {1, 10}, {20, 3}}) {
      // The previous bold line moved the CurrentPoint, so each offset needs a fresh start.
      call("move_to", {100, 200});
      // Negative offsets travel as 16-bit words: -30 is passed as 65506, and the point must still
      // come back as x 70.
      call("bold_line_rel", {static_cast<uint16_t>(d[0]), static_cast<uint16_t>(d[1])});
      EXPECT_EQ(current_point(),
                std::make_pair(static_cast<int16_t>(100 + d[0]), static_cast<int16_t>(200 + d[1])));
    }
    call("bold_line", {10, 20, 30, 25});
    EXPECT_EQ(current_point(), std::make_pair(int16_t{30}, int16_t{25}));
  }
}

VGW_ON_BOTH_BACKENDS(BoldLineTest);

}  // namespace
}  // namespace vgwtest
