// The arrow cursor: its picture in colours 0 and 15 over whatever the screen
// shows, the bytes under it kept off-screen and put back, the screen's right
// and bottom edges, the bank boundary, and the tests of the point against the
// window and the screen.
#include "tests/cursor/cursor_fixture.hpp"

namespace vgwtest {
namespace {

// W colour 15, B colour 0, '.' the pixel as it was; row 0 holds the hot spot
// in its leftmost column.
const char* const kArrow[15] = {"WB......", "WWB.....", "WWWB....", "WWWWB...", "WWWWWB..",
                                "WWWWWWB.", "WWWWWWWB", "WWWWBBBB", "WWBWWB..", "WBBWWB..",
                                "B..BWWB.", "...BWWB.", "....BWWB", "....BWWB", "....BBBB"};

void set_pixel(Planes& planes, int x, int y, uint8_t colour) {
  const uint32_t a = uint32_t(y) * 128 + uint32_t(x) / 8;
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  for (int p = 0; p < 4; ++p)
    planes[p][a] = static_cast<uint8_t>(((colour >> p) & 1) ? planes[p][a] | bit : planes[p][a] & ~bit);
}

uint8_t colour_of(const Planes& planes, int x, int y) {
  const uint32_t a = uint32_t(y) * 128 + uint32_t(x) / 8;
  uint8_t c = 0;
  for (int p = 0; p < 4; ++p) c = static_cast<uint8_t>(c | (((planes[p][a] >> (7 - (x & 7))) & 1) << p));
  return c;
}

Planes with_arrow(Planes planes, int sx, int sy, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 8; ++c)
      if (kArrow[r][c] != '.') set_pixel(planes, sx + c, sy + r, kArrow[r][c] == 'W' ? 15 : 0);
  return planes;
}

class ArrowCursorTest : public CursorFixture {
 protected:
  bool visible() { return state().state.cursor_visible != 0; }
  // The screen shows `expected` everywhere; the cursor's save area may differ.
  void expect_screen(const Planes& expected) {
    EXPECT_EQ(where(first_difference(expected, now(), 0, kCursorArea)), "nowhere");
    EXPECT_EQ(where(first_difference(expected, now(), kCursorArea + 30, machine::kPlaneBytes)),
              "nowhere");
  }
};

// The tests that cross banks, on every card.
class ArrowCursorBankTest : public ArrowCursorTest {};

TEST_P(ArrowCursorBankTest, DrawsAtTheEdgesAndAcrossTheBanksAndLeavesNoTrace) {
  struct Case {
    int sx, sy, rows, width;
  };
  const Case cases[] = {
      {0, 0, 15, 1},      {96, 100, 15, 1},   {101, 100, 15, 2}, {1016, 300, 15, 1},
      {1015, 300, 15, 2}, {200, 752, 15, 1},  {203, 752, 15, 2}, {1016, 760, 7, 1},
      {1013, 766, 1, 2},  {40, 505, 15, 1},   {45, 505, 15, 2},  {7, 497, 15, 2},
      {600, 511, 15, 1},  {601, 512, 15, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arrow at " << c.sx << "," << c.sy);
    const machine::VgaCounters start = counted();
    call("place_cursor", {1, w(c.sx), w(c.sy)});
    const machine::VgaCounters drawn = counted();
    ASSERT_TRUE(visible());
    expect_screen(with_arrow(before, c.sx, c.sy, c.rows));
    // The bytes under the arrow, all four planes, packed row by row from 0x80C8.
    uint32_t saved = kCursorArea;
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.width; ++k, ++saved)
        for (int p = 0; p < 4; ++p)
          ASSERT_EQ(now()[p][saved], before[p][uint32_t(c.sy + r) * 128 + c.sx / 8 + k]) << r << "," << k;
    // Save, AND and OR passes: one read and one write per byte each (with a
    // single VESA window the rows in bank 0 are copied plane by plane).
    const uint64_t bytes = uint64_t(c.rows) * c.width;
    const bool single = on_vesa() && options.adapter.windows == 1;
    if (!single) {
      EXPECT_EQ(drawn.window_reads - start.window_reads, 3 * bytes);
      EXPECT_EQ(drawn.window_writes - start.window_writes, 3 * bytes);
    }
    // The bank register: once at the start of each pass and once more at row
    // 512 when the arrow crosses it, plus the save's partial form.
    const bool crosses = c.sy < 512 && c.sy + c.rows > 512;
    if (!on_vesa()) { EXPECT_EQ(drawn.bank_register_writes - start.bank_register_writes, crosses ? 7u : 4u); }

    call("place_cursor", {0, 0, 0});
    EXPECT_FALSE(visible());
    if (!single) {
      EXPECT_EQ(counted().window_reads - drawn.window_reads, bytes);
      EXPECT_EQ(counted().window_writes - drawn.window_writes, bytes);
    }
    expect_screen(before);
    EXPECT_EQ(machine().vga.graphics(5), 0);     // write mode 0
    EXPECT_EQ(machine().vga.graphics(3), 0x10);  // OR
    EXPECT_EQ(machine().vga.sequencer(2) & 0x0F, 0x0F);
  }
}

TEST_P(ArrowCursorTest, TooNearTheRightOrBottomEdgeIsNotDrawn) {
  for (const auto& [x, y] : {std::pair{1017, 100}, {1023, 100}, {1024, 100}, {100, 767}, {100, 768}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const machine::VgaCounters start = counted();
    call("place_cursor", {1, w(x), w(y)});
    EXPECT_FALSE(visible());
    EXPECT_EQ(counted().window_writes, start.window_writes);
  }
}

TEST_P(ArrowCursorTest, TheWindowsLeftAndTopEdgesAreTestedButNotItsRightAndBottom) {
  call("set_window", {0, 0, 500, 500});
  call("place_cursor", {1, w(-1), 10});
  EXPECT_FALSE(visible());
  call("place_cursor", {1, 10, w(-1)});
  EXPECT_FALSE(visible());
  expect_screen(before);
  call("place_cursor", {1, 600, 10});
  EXPECT_TRUE(visible());
  expect_screen(with_arrow(before, 600, 10, 15));
}

TEST_P(ArrowCursorTest, AtADivisorThePointIsMappedThroughTheScaleTable) {
  call("set_scale", {4});
  call("set_window", {w(-400), 0, 3000, 3000});
  call("set_origin", {10, 20});
  call("place_cursor", {1, w(-360), 8});  // offsets 40 and 8: pixels 10 and 2
  expect_screen(with_arrow(before, 20, 22, 15));
  EXPECT_EQ(state().state.cursor_x, 0);  // the arrow keeps no point
  EXPECT_EQ(state().state.cursor_y, 0);
}

TEST_P(ArrowCursorBankTest, MovingLeavesOnlyTheSecondArrow) {
  call("place_cursor", {1, 100, 100});
  call("place_cursor", {1, 104, 106});  // overlaps the first
  expect_screen(with_arrow(before, 104, 106, 15));
  call("place_cursor", {1, 700, 600});
  expect_screen(with_arrow(before, 700, 600, 15));
  call("place_cursor", {0, 0, 0});
  call("place_cursor", {0, 0, 0});  // hiding twice changes nothing
  expect_screen(before);
}

TEST_P(ArrowCursorTest, DrawsColoursZeroAndFifteenWhateverTheColourAndMode) {
  call("xor_mode");
  call("set_colour", {3});
  call("place_cursor", {1, 333, 222});
  expect_screen(with_arrow(before, 333, 222, 15));
  call("highlight_mode");
  call("place_cursor", {1, 334, 222});
  expect_screen(with_arrow(before, 334, 222, 15));
  EXPECT_EQ(machine().vga.graphics(5), 0);
  EXPECT_EQ(machine().vga.graphics(3), 0x10);
}

TEST_P(ArrowCursorBankTest, WhatIsDrawnOverTheArrowIsReplacedWhenItGoes) {
  call("place_cursor", {1, 64, 64});  // byte column 8, rows 64 to 78
  call("set_colour", {4});
  call("fill_rect", {60, 60, 80, 70});
  call("place_cursor", {0, 0, 0});
  Planes expected = before;
  for (int y = 60; y <= 70; ++y)
    for (int x = 60; x <= 80; ++x)
      if (!(y >= 64 && x >= 64 && x < 72)) set_pixel(expected, x, y, colour_of(before, x, y) | 4);
  expect_screen(expected);
}

VGW_ON_BOTH_BACKENDS(ArrowCursorTest);
VGW_ON_EVERY_CARD(ArrowCursorBankTest);

}  // namespace
}  // namespace vgwtest
