// The crosshair cursor, drawn and removed with invert_rect, and the switch
// between the two styles.
#include "tests/cursor/cursor_fixture.hpp"

namespace vgwtest {
namespace {

class CrosshairTest : public CursorFixture {
 protected:
  // The colours of the screen as they were, with every pixel of the arms
  // through (x, y) of half length s inverted and the centre kept.
  void expect_crosshair(int x, int y, int s) {
    for (int py = 0; py < 768; ++py)
      for (int px = 0; px < 1024; ++px) {
        const bool vertical = px == x && py >= y - s && py <= y + s;
        const bool horizontal = py == y && px >= x - s && px <= x + s;
        const uint8_t was = colour_before(px, py);
        ASSERT_EQ(machine().vga.pixel(px, py), (vertical != horizontal) ? was ^ 15 : was) << px << "," << py;
      }
  }
  uint8_t colour_before(int x, int y) {
    const uint32_t a = uint32_t(y) * 128 + uint32_t(x) / 8;
    uint8_t c = 0;
    for (int p = 0; p < 4; ++p) c = static_cast<uint8_t>(c | (((before[p][a] >> (7 - (x & 7))) & 1) << p));
    return c;
  }
  vgw::DrawState drawn() { return state().state; }
};

TEST_P(CrosshairTest, SizeTenInvertsTwoArmsOfTwentyOneAndASecondCallRemovesIt) {
  call("set_cursor_style", {1, 10});
  call("place_cursor", {1, 50, 60});
  expect_crosshair(50, 60, 10);
  EXPECT_EQ(drawn().cursor_visible, 1);
  EXPECT_EQ(drawn().cursor_x, 50);
  EXPECT_EQ(drawn().cursor_y, 60);
  call("place_cursor", {1, 700, 511});  // moved: only the second, across the banks
  expect_crosshair(700, 511, 10);
  call("place_cursor", {0, 0, 0});
  expect_as_before();
  EXPECT_EQ(drawn().cursor_visible, 0);
}

TEST_P(CrosshairTest, ClippedToTheWindowAndMappedAtItsDivisor) {
  call("set_window", {0, 0, 100, 100});
  call("set_cursor_style", {7, 30});  // any style but 0 is the crosshair
  call("place_cursor", {1, 90, 5});
  for (int x = 60; x <= 100; ++x) ASSERT_EQ(machine().vga.pixel(x, 5), x == 90 ? colour_before(x, 5) : colour_before(x, 5) ^ 15);
  EXPECT_EQ(machine().vga.pixel(101, 5), colour_before(101, 5));
  EXPECT_EQ(machine().vga.pixel(90, 36), colour_before(90, 36));
  call("place_cursor", {0, 0, 0});
  call("set_scale", {2});
  call("place_cursor", {1, 40, 40});  // at pixel (20, 20), arms of 15 pixels each way
  EXPECT_EQ(machine().vga.pixel(20, 5), colour_before(20, 5) ^ 15);
  EXPECT_EQ(machine().vga.pixel(35, 20), colour_before(35, 20) ^ 15);
  EXPECT_EQ(machine().vga.pixel(36, 20), colour_before(36, 20));
  call("place_cursor", {0, 0, 0});
  expect_as_before();
}

TEST_P(CrosshairTest, SizeZeroDrawsNothingYetCountsAsDrawn) {
  call("set_cursor_style", {1, 0});
  call("place_cursor", {1, 50, 60});
  EXPECT_EQ(drawn().cursor_visible, 1);
  expect_as_before();
}

TEST_P(CrosshairTest, SwitchingStylesRemovesTheCursorInTheStyleItWasDrawnIn) {
  call("place_cursor", {1, 100, 100});  // the arrow, the style at load
  call("set_cursor_style", {1, 10});
  expect_as_before();  // the arrow's bytes are back; no crosshair yet
  EXPECT_EQ(drawn().cursor_visible, 0);
  EXPECT_EQ(drawn().cursor_style, 1);
  EXPECT_EQ(drawn().cursor_size, 10);
  call("place_cursor", {1, 100, 100});
  expect_crosshair(100, 100, 10);
  call("set_cursor_style", {0, 99});  // back to the arrow: the crosshair goes
  expect_as_before();
  call("place_cursor", {1, 100, 100});
  EXPECT_EQ(machine().vga.pixel(100, 100), 15);  // the arrow's hot spot
  EXPECT_EQ(machine().vga.pixel(101, 100), 0);
}

VGW_ON_BOTH_BACKENDS(CrosshairTest);

}  // namespace
}  // namespace vgwtest
