// Pixels, solid and dashed segments, as lines at divisor 1 over the whole
// screen hand them to the raster layer unchanged.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels sorted(Pixels p) {
  std::sort(p.begin(), p.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return p;
}

class SegmentTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(), 0);
    full_screen_window();
  }
};

struct SegmentCase {
  const char* name;
  bool dashed;
  int16_t x1, y1, x2, y2;
  Pixels expected;
};

TEST_P(SegmentTest, PixelSets) {
  const SegmentCase cases[] = {
      {"x-major", false, 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"x-major reversed", false, 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"a zero decision takes no minor step", false, 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {"y-major", false, 0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
      {"diagonal up to the right", false, 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {"diagonal across a byte edge", false, 6, 20, 10, 24, {{6, 20}, {7, 21}, {8, 22}, {9, 23}, {10, 24}}},
      {"vertical across row 512", false, 5, 510, 5, 514, {{5, 510}, {5, 511}, {5, 512}, {5, 513}, {5, 514}}},
      {"y-major across row 512", false, 100, 510, 101, 513, {{100, 510}, {100, 511}, {101, 512}, {101, 513}}},
      {"x-major across row 512 upwards", false, 20, 512, 23, 511, {{20, 512}, {21, 512}, {22, 511}, {23, 511}}},
      {"x-major across row 512 downwards, ending on it", false, 30, 510, 36, 512,
       {{30, 510}, {31, 510}, {32, 511}, {33, 511}, {34, 511}, {35, 512}, {36, 512}}},
      {"x-major run ending on a byte's last pixel", false, 0, 40, 15, 41,
       {{0, 40}, {1, 40}, {2, 40}, {3, 40}, {4, 40}, {5, 40}, {6, 40}, {7, 40},
        {8, 41}, {9, 41}, {10, 41}, {11, 41}, {12, 41}, {13, 41}, {14, 41}, {15, 41}}},
      {"x-major runs across byte edges", false, 5, 60, 17, 62,
       {{5, 60}, {6, 60}, {7, 60}, {8, 60}, {9, 61}, {10, 61}, {11, 61}, {12, 61}, {13, 61},
        {14, 61}, {15, 62}, {16, 62}, {17, 62}}},
      {"single pixel", false, 7, 10, 7, 10, {{7, 10}}},
      {"dashed horizontal", true, 0, 0, 9, 0, {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}},
      {"dashed reversed", true, 9, 0, 0, 0, {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}},
      {"dashes start at the smaller x", true, 3, 0, 0, 3, {{0, 3}, {1, 2}}},
      {"dashed vertical", true, 0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 4}, {0, 5}}},
      {"dashed y-major across row 512", true, 100, 509, 101, 514, {{100, 509}, {100, 510}, {101, 513}, {101, 514}}},
      {"dashed y-major leftwards across row 512", true, 60, 508, 57, 515, {{60, 508}, {60, 509}, {58, 512}, {58, 513}}},
      {"dashed x-major across row 512 upwards", true, 40, 513, 30, 509,
       {{30, 509}, {31, 509}, {34, 511}, {35, 511}, {38, 512}, {39, 513}}},
      {"dashed x-major across row 512 downwards", true, 50, 508, 57, 513, {{50, 508}, {51, 509}, {54, 511}, {55, 512}}},
      {"dashed diagonal across row 512", true, 10, 509, 15, 514, {{10, 509}, {11, 510}, {14, 513}, {15, 514}}},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    call("clear_rect", {0, 0, 1023, 767});
    call(c.dashed ? "dashed_line" : "line", {static_cast<uint16_t>(c.x1), static_cast<uint16_t>(c.y1),
                                              static_cast<uint16_t>(c.x2), static_cast<uint16_t>(c.y2)});
    EXPECT_EQ(lit_pixels(), sorted(c.expected));
  }
}

TEST_P(SegmentTest, EachDashedCallRestartsThePattern) {
  call("dashed_line", {0, 0, 2, 0});
  call("dashed_line", {3, 0, 5, 0});
  EXPECT_EQ(lit_pixels(), (Pixels{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
}

TEST_P(SegmentTest, HorizontalRunWritesEdgeMasks) {
  call("set_colour", {1});
  call("line", {3, 10, 20, 10});
  EXPECT_EQ(plane_byte(0, 10 * 128 + 0), 0x1F);
  EXPECT_EQ(plane_byte(0, 10 * 128 + 1), 0xFF);
  EXPECT_EQ(plane_byte(0, 10 * 128 + 2), 0xF8);
  EXPECT_EQ(plane_byte(1, 10 * 128 + 1), 0x00);
  call("line", {0, 20, 1023, 20});
  for (int b = 0; b < 128; ++b) ASSERT_EQ(plane_byte(0, 20 * 128 + b), 0xFF) << b;
}

TEST_P(SegmentTest, LatchedWriteOrsTheColourIntoEachPixel) {
  call("set_colour", {2});
  call("fill_rect", {0, 0, 7, 0});
  call("set_colour", {5});
  call("line", {0, 0, 0, 0});
  EXPECT_EQ(pixel(0, 0), 7);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(pixel(x, 0), 2);
}

TEST_P(SegmentTest, XorTwiceRestoresTheScreen) {
  call("set_colour", {9});
  call("fill_rect", {0, 0, 300, 300});
  const auto before = machine().vga.planes();
  call("xor_mode");
  call("set_colour", {6});
  for (int pass = 0; pass < 2; ++pass) {
    call("line", {10, 20, 250, 90});
    call("line", {10, 20, 90, 290});
    call("dashed_line", {300, 0, 0, 300});
  }
  EXPECT_TRUE(machine().vga.planes() == before);
}

// The tests that cross banks, on every card.
class SegmentBankTest : public SegmentTest {};

TEST_P(SegmentBankTest, BankRegisterIsWrittenOnlyWhenTheBankChanges) {
  machine::Vga& vga = machine().vga;
  if (!on_vesa()) vga.set_extended(0xB2, 0x11);
  const uint64_t start = bank_switches();
  call("line", {5, 600, 5, 610});  // bank 1 from bank 0: one write
  if (!on_vesa()) { EXPECT_EQ(vga.extended(0xB2), 0x33); }
  EXPECT_EQ(vga.write_base(), 0x10000u);
  call("line", {9, 600, 9, 610});  // already bank 1: none
  EXPECT_EQ(bank_switches() - start, 1u);
  call("line", {5, 6, 5, 10});
  if (!on_vesa()) { EXPECT_EQ(vga.extended(0xB2), 0x11); }
  EXPECT_EQ(vga.read_base(), 0u);
  EXPECT_EQ(bank_switches() - start, 2u);
  // x-major and y-major loops forget the bank first, so they program it once.
  call("line", {0, 0, 40, 3});
  EXPECT_EQ(bank_switches() - start, 3u);
  // A vertical run across row 512 switches once.
  call("line", {7, 500, 7, 520});
  EXPECT_EQ(bank_switches() - start, 4u);
}

TEST_P(SegmentBankTest, FrameCorners) {
  call("line", {1023, 511, 1023, 511});
  call("line", {0, 512, 0, 512});
  call("line", {1023, 767, 1023, 767});
  EXPECT_EQ(plane_byte(0, 0xFFFF), 0x01);
  EXPECT_EQ(plane_byte(0, 0x10000), 0x80);
  EXPECT_EQ(plane_byte(0, 0x17FFF), 0x01);
  EXPECT_EQ(lit_pixels().size(), 3u);
}

VGW_ON_BOTH_BACKENDS(SegmentTest);
VGW_ON_EVERY_CARD(SegmentBankTest);

}  // namespace
}  // namespace vgwtest
