// Clearing, filling and inverting rectangles, clipped to the window and mapped.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

class RectanglesTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(2), 0);
    call("set_window", {0, 0, 100, 100});
    call("set_origin", {0, 0});
  }
  void paint_screen(uint16_t colour) {
    full_screen_window();
    call("set_colour", {colour});
    call("fill_rect", {0, 0, 1023, 767});
    call("set_window", {0, 0, 100, 100});
  }
  // Every pixel of (x1, y1)-(x2, y2) has `inside`, and the pixels of the
  // region (0, 0)-(127, 127) outside it have `outside`.
  void expect_rect(int x1, int y1, int x2, int y2, uint8_t inside, uint8_t outside) {
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(pixel(x, y), in ? inside : outside) << x << "," << y;
      }
  }
};

TEST_P(RectanglesTest, ClearWritesComplementedMasksUnderAnd) {
  paint_screen(6);
  call("clear_rect", {3, 0, 20, 0});
  expect_rect(3, 0, 20, 0, 0, 6);
  EXPECT_EQ(machine().vga.graphics(3), 0x10);  // OR again afterwards
}

TEST_P(RectanglesTest, ClipsToTheWindow) {
  paint_screen(6);
  call("clear_rect", {static_cast<uint16_t>(-50), static_cast<uint16_t>(-50), 30, 40});
  expect_rect(0, 0, 30, 40, 0, 6);
}

TEST_P(RectanglesTest, FillUsesTheColourAndInvertFlipsAllPlanes) {
  call("set_colour", {5});
  call("fill_rect", {10, 10, 10, 20});  // one column, through the segment primitive
  expect_rect(10, 10, 10, 20, 5, 0);
  call("invert_rect", {0, 0, 50, 50});
  EXPECT_EQ(pixel(10, 15), 10);
  EXPECT_EQ(pixel(30, 30), 15);
  call("invert_rect", {0, 0, 50, 50});
  expect_rect(10, 10, 10, 20, 5, 0);
  call("invert_rect", {60, 5, 60, 7});  // one column
  EXPECT_EQ(pixel(60, 6), 15);
  EXPECT_EQ(pixel(61, 6), 0);
}

TEST_P(RectanglesTest, WrongWayRoundOrOutsideDrawsNothing) {
  call("fill_rect", {20, 5, 10, 8});
  call("fill_rect", {5, 20, 8, 10});
  call("fill_rect", {static_cast<uint16_t>(-30), 5, static_cast<uint16_t>(-1), 8});
  call("fill_rect", {101, 0, 200, 100});
  EXPECT_TRUE(lit_pixels().empty());
}

// The tests that cross banks, on every card.
class RectanglesBankTest : public RectanglesTest {};

TEST_P(RectanglesBankTest, RowsCrossIntoBankOneOnce) {
  call("set_origin", {0, 500});
  const uint64_t before = bank_switches();
  call("fill_rect", {0, 0, 40, 20});
  EXPECT_EQ(pixel(40, 500), 15);
  EXPECT_EQ(pixel(40, 520), 15);
  EXPECT_EQ(pixel(40, 521), 0);
  EXPECT_EQ(pixel(41, 510), 0);
  EXPECT_EQ(bank_switches() - before, 1u);
}

TEST_P(RectanglesTest, DivisorTwoFillsTwoByTwo) {
  call("set_scale", {2});
  call("fill_rect", {0, 0, 3, 3});
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

// Each byte is written once. Whole bytes under OR (data 0xFF) and under AND
// (clearing, data 0x00) come out the same whatever the latches hold and are
// written without a read; partial edge bytes and XOR keep the latched write.
TEST_P(RectanglesTest, EachByteIsWrittenOnceAndReadWhereTheLatchesMatter) {
  full_screen_window();
  struct Case {
    const char* name;
    const char* mode;
    const char* operation;
    uint16_t x1, y1, x2, y2;
    uint64_t reads, writes;
  };
  const Case cases[] = {
      {"full-screen fill", "normal_mode", "fill_rect", 0, 0, 1023, 767, 0, 98304},
      {"full-screen clear", "normal_mode", "clear_rect", 0, 0, 1023, 767, 0, 98304},
      {"full-screen invert", "normal_mode", "invert_rect", 0, 0, 1023, 767, 98304, 98304},
      {"full-screen fill under XOR", "xor_mode", "fill_rect", 0, 0, 1023, 767, 98304, 98304},
      // Columns 3 to 20 of ten rows: bytes 0 and 2 partial, byte 1 whole.
      {"partial edges", "normal_mode", "fill_rect", 3, 0, 20, 9, 20, 30},
      {"partial edges, clear", "normal_mode", "clear_rect", 3, 0, 20, 9, 20, 30},
      // Columns 8 to 23: whole bytes only; 16 to 19: one partial byte.
      {"aligned edges", "normal_mode", "clear_rect", 8, 0, 23, 9, 0, 20},
      {"within one byte", "normal_mode", "fill_rect", 16, 0, 19, 9, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call(c.mode);
    const machine::VgaCounters before = machine().vga.counters();
    call(c.operation, {c.x1, c.y1, c.x2, c.y2});
    const machine::VgaCounters& after = machine().vga.counters();
    EXPECT_EQ(after.window_reads - before.window_reads, c.reads);
    EXPECT_EQ(after.window_writes - before.window_writes, c.writes);
    EXPECT_LE(after.bank_register_writes - before.bank_register_writes, 2u);
  }
}

VGW_ON_BOTH_BACKENDS(RectanglesTest);
VGW_ON_EVERY_CARD(RectanglesBankTest);

}  // namespace
}  // namespace vgwtest
