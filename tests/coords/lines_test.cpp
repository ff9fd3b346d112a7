// Clipped lines in world units: the CurrentPoint, the direct paths, the
// Cohen-Sutherland cases with their truncating divisions, the one-pixel case.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// World units equal pixels here until set_scale is called, so clipped end points can be read
// directly as screen positions.
class LinesTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(4), 0);
    call("set_window", {0, 0, 100, 100});
    call("set_origin", {0, 0});
  }
  // The pixels a screen segment sets, drawn as a line over the whole screen.
  Pixels reference(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool dashed = false) {
    // A second session with the same options keeps the reference drawing off the screen under test
    // and leaves its CurrentPoint and window alone.
    host::SessionOptions o = options;
    host::Session s(o);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"), st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, 1, st.segment, st.offset});
    s.call("set_window", {0, 0, 1023, 767});
    s.call(dashed ? "dashed_line" : "line", {static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                                             static_cast<uint16_t>(x2), static_cast<uint16_t>(y2)});
    Pixels out;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x)
        if (s.machine().vga.pixel(x, y)) out.emplace_back(x, y);
    return out;
  }
  std::pair<int16_t, int16_t> current_point() { return {state().state.cur_x, state().state.cur_y}; }
};

// The order of the screen end points matters: reference() draws from the first to the second,
// which fixes where dashes start and how a slope is rounded.
struct ClipCase {
  const char* name;
  bool dashed;
  int16_t x1, y1, x2, y2;
  int16_t sx1, sy1, sx2, sy2;  // the screen segment it must draw
};

// Two cases traced: from (3, -1) to (0, 1) the top edge is met at 3 + (-3 x 1 / 2) = 3 - 1 = 2,
// where rounding down would give 1. From (-50, 120) to (120, -50) the cuts give (-30, 100), then
// (0, 70), and the other end becomes (70, 0).
TEST_P(LinesTest, ClipsAgainstTheWindow) {
  const ClipCase cases[] = {
      {"horizontal, reversed", false, 20, 10, 10, 10, 10, 10, 20, 10},
      {"horizontal, clamped left", false, -50, 50, 50, 50, 0, 50, 50, 50},
      {"vertical, clamped both ends", false, 50, 200, 50, -20, 50, 0, 50, 100},
      {"clipped at the top edge first", false, -10, -10, 10, 10, 0, 0, 10, 10},
      {"3 x 1 / 2 truncates to 1", false, 0, -1, 3, 1, 1, 0, 3, 1},
      {"-3 x 1 / 2 truncates towards zero", false, 3, -1, 0, 1, 2, 0, 0, 1},
      {"the far end moves after the exchange", false, 50, 50, 150, 60, 100, 55, 50, 50},
      {"bottom, left, then the top edge", false, -50, 120, 120, -50, 70, 0, 0, 70},
      {"dashes anchor at the clipped end", true, -3, 0, 9, 0, 0, 0, 9, 0},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    call("clear_rect", {0, 0, 100, 100});
    call(c.dashed ? "dashed_line" : "line", {static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1),
                                              static_cast<uint16_t>(c.x2), static_cast<uint16_t>(c.y2)});
    EXPECT_EQ(lit_pixels(), reference(c.sx1, c.sy1, c.sx2, c.sy2, c.dashed));
    // The CurrentPoint takes the end point as given, not as clipped: (150, 60) even though the
    // pixels stop at column 100.
    EXPECT_EQ(current_point(), std::make_pair(c.x2, c.y2));
  }
}

// line_rel takes distances, so (10, 20) plus (20, 30) must end at (30, 50) and set the same pixels
// as the absolute call.
TEST_P(LinesTest, LineMovesTheCurrentPointLikeMoveToAndLineRel) {
  call("line", {10, 20, 30, 50});
  const Pixels by_line = lit_pixels();
  EXPECT_EQ(current_point(), std::make_pair(int16_t{30}, int16_t{50}));
  call("clear_rect", {0, 0, 100, 100});
  call("move_to", {10, 20});
  call("line_rel", {20, 30});
  EXPECT_EQ(lit_pixels(), by_line);
  EXPECT_EQ(current_point(), std::make_pair(int16_t{30}, int16_t{50}));
}

// Column 101 is one past the right edge, the nearest miss. The CurrentPoint checked at the end is
// that of the last call.
TEST_P(LinesTest, OutsideLinesDrawNothingAndStillMove) {
  call("line", {200, 200, 300, 300});
  call("dashed_line", {static_cast<uint16_t>(-5), static_cast<uint16_t>(-5), static_cast<uint16_t>(-50), 90});
  call("line", {101, 0, 101, 100});
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(current_point(), std::make_pair(int16_t{101}, int16_t{100}));
}

// A line of no length still sets its pixel. At divisor 4 distinct world points can share one: 3 /
// 4 = 0, and (8, 8) and (10, 9) both map to (2, 2).
TEST_P(LinesTest, OnePixelCases) {
  call("move_to", {40, 41});
  call("line_rel", {0, 0});
  EXPECT_EQ(lit_pixels(), (Pixels{{40, 41}}));
  call("clear_rect", {0, 0, 100, 100});
  call("set_scale", {4});
  call("line", {0, 0, 3, 3});
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}}));
  call("dashed_line", {8, 8, 10, 9});
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}, {2, 2}}));
}

// The odd end truncates: 41 / 2 = 20.
TEST_P(LinesTest, DivisorTwoHalvesTheLine) {
  call("set_scale", {2});
  call("line", {0, 10, 41, 10});
  EXPECT_EQ(lit_pixels(), reference(0, 5, 20, 5));
}

VGW_ON_BOTH_BACKENDS(LinesTest);

}  // namespace
}  // namespace vgwtest
