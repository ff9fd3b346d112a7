// The bitmap blit: clipping by rows and whole bytes, the screen corner at
// every divisor, the eight orientations and their copies in the ScratchBuffer,
// the byte split for unaligned columns and the walk across rows 511 and 512.
#include <random>

#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// A bitmap as pixels, px[y][x], and its bytes as the host stores them.
struct Bits {
  int width = 0, height = 0;
  std::vector<std::vector<bool>> px;

  Bits(int wd, int ht) : width(wd), height(ht), px(ht, std::vector<bool>(wd, false)) {}
  int row_bytes() const { return (width + 7) / 8; }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(size_t(row_bytes()) * height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (px[y][x]) out[size_t(y) * row_bytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
  }
};

Bits from_rows(int width, std::initializer_list<uint8_t> rows) {
  Bits b(width, static_cast<int>(rows.size()));
  int y = 0;
  for (uint8_t r : rows) {
    for (int x = 0; x < width; ++x) b.px[y][x] = (r >> (7 - x)) & 1;
    ++y;
  }
  return b;
}

Bits random_bits(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  Bits b(width, height);
  for (auto& row : b.px)
    for (size_t x = 0; x < row.size(); ++x) row[x] = rng() % 3 == 0;
  return b;
}

// The drawn bitmap of each orientation: where stored pixel (x, y) lands.
Bits oriented(const Bits& s, int code) {
  const int W = s.width, H = s.height;
  const bool quarter = code & 1;
  Bits d(quarter ? H : W, quarter ? W : H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!s.px[y][x]) continue;
      int dx = x, dy = y;
      switch (code) {
        case 1:
          dx = y, dy = W - 1 - x;
          break;
        case 2:
          dx = W - 1 - x, dy = H - 1 - y;
          break;
        case 3:
          dx = H - 1 - y, dy = x;
          break;
        case 4:
          dx = W - 1 - x, dy = y;
          break;
        case 5:
          dx = y, dy = x;
          break;
        case 6:
          dx = x, dy = H - 1 - y;
          break;
        case 7:
          dx = H - 1 - y, dy = W - 1 - x;
          break;
      }
      d.px[dy][dx] = true;
    }
  return d;
}

class BlitTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(4), 0);
    full_screen_window();
  }
  void blit(hw::FarPtr bitmap, int rows, int bytes, int dx, int dy, int last_column, int last_row,
            int orientation) {
    call("blit_bitmap", {bitmap.segment, bitmap.offset, w(rows), w(bytes), w(dx), w(dy),
                         w(last_column), w(last_row), w(orientation)});
  }
  // Blits the stored bitmap `s` in `code` with its corner at the CurrentPoint.
  void blit_oriented(const Bits& s, int code) {
    const Bits d = oriented(s, code);
    blit(place(s.bytes(), "bitmap"), d.height, d.row_bytes(), 0, 0, s.width - 1, s.height - 1,
         code);
  }
  // The screen bytes of `rows` rows of `bytes` bytes from screen (x, y): a
  // bit for each pixel whose colour is not 0.
  std::vector<uint8_t> screen_bytes(int x, int y, int rows, int bytes) {
    std::vector<uint8_t> out;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < bytes; ++k) {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b)
          if (pixel(x + 8 * k + b, y + r) != 0) v |= uint8_t(0x80 >> b);
        out.push_back(v);
      }
    return out;
  }
  // Every lit pixel of the screen is a set pixel of `d` drawn at (x, y), and
  // every set pixel of `d` is lit.
  void expect_drawn(const Bits& d, int x, int y) {
    Pixels want;
    for (int r = 0; r < d.height; ++r)
      for (int c = 0; c < d.width; ++c)
        if (d.px[r][c]) want.emplace_back(x + c, y + r);
    std::sort(want.begin(), want.end(), [](auto a, auto b) {
      return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    EXPECT_EQ(lit_pixels(), want);
  }
  std::vector<uint8_t> scratch_area(int area, size_t count) {
    const uint16_t seg = state().state.scratch.segment;
    return session().read(hw::FarPtr{static_cast<uint16_t>(area * 0x2000), seg}, count);
  }
  void fill_scratch(uint8_t value) {
    const uint16_t seg = state().state.scratch.segment;
    for (uint32_t k = 0; k < 0x4000; ++k)
      machine().memory.write8(machine::linear(seg, static_cast<uint16_t>(k)), value);
  }
  void clear_screen() { call("clear_rect", {0, 0, 1023, 767}); }
};

TEST_P(BlitTest, TwoRowsDrawTheirBitsInTwoVideoBytesEach) {
  call("move_to", {10, 20});
  const machine::VgaCounters before = machine().vga.counters();
  blit(place({0x81, 0xFF}), 2, 1, 0, 0, 0, 0, 0);
  const machine::VgaCounters& after = machine().vga.counters();
  EXPECT_EQ(lit_pixels(), (Pixels{{10, 20},
                                  {17, 20},
                                  {10, 21},
                                  {11, 21},
                                  {12, 21},
                                  {13, 21},
                                  {14, 21},
                                  {15, 21},
                                  {16, 21},
                                  {17, 21}}));
  // Columns 10 to 17 lie in video bytes 1 and 2: two latched writes a row.
  EXPECT_EQ(after.window_reads - before.window_reads, 4u);
  EXPECT_EQ(after.window_writes - before.window_writes, 4u);
  EXPECT_EQ(state().state.cur_x, 10);
  EXPECT_EQ(state().state.cur_y, 20);
}

TEST_P(BlitTest, TheCurrentPointMovesFirstAndIsTheCorner) {
  call("move_to", {100, 100});
  blit(place({0x80}), 1, 1, 5, w(-7), 0, 0, 0);
  EXPECT_EQ(lit_pixels(), (Pixels{{105, 93}}));
  EXPECT_EQ(state().state.cur_x, 105);
  EXPECT_EQ(state().state.cur_y, 93);
}

TEST_P(BlitTest, APartlyClippedByteIsDroppedWhole) {
  call("move_to", {w(-3), 20});
  blit(place({0x81, 0xFF}), 2, 1, 0, 0, 0, 0, 0);
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(state().state.cur_x, -3);
  // Three bytes, three pixels left of the window: the first byte is dropped
  // and the others start five pixels inside its left edge.
  call("set_window", {100, 0, 1023, 767});
  call("set_origin", {100, 0});
  call("move_to", {97, 30});
  blit(place({0xFF, 0x81, 0x7E}), 1, 3, 0, 0, 0, 0, 0);
  EXPECT_EQ(
      lit_pixels(),
      (Pixels{
          {105, 30}, {112, 30}, {114, 30}, {115, 30}, {116, 30}, {117, 30}, {118, 30}, {119, 30}}));
}

TEST_P(BlitTest, RightAndBottomOverhangsDropWholeBytesAndRows) {
  call("set_window", {0, 0, 99, 49});
  call("move_to", {90, 47});
  // Two bytes across columns 90 to 105: the second reaches past 99 and is
  // dropped; rows 47 to 50: the last lies below the window.
  blit(place({0xFF, 0xFF, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}), 4, 2, 0, 0, 0, 0, 0);
  Pixels want;
  for (int x = 90; x < 98; ++x) want.emplace_back(x, 47);
  want.emplace_back(90, 48);
  for (int x = 90; x < 98; ++x) want.emplace_back(x, 49);
  EXPECT_EQ(lit_pixels(), want);
}

TEST_P(BlitTest, RowsAboveTheWindowAreSkipped) {
  call("set_window", {0, 10, 1023, 767});
  call("set_origin", {0, 10});
  call("move_to", {16, 8});
  blit(place({0x80, 0x40, 0x20, 0x10}), 4, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(lit_pixels(), (Pixels{{18, 10}, {19, 11}}));
}

TEST_P(BlitTest, AtDivisorFourTheTopClipRoundsUpAndTheCornerMapsNegative) {
  call("set_scale", {4});
  call("set_window", {0, 0, 4095, 3071});
  call("set_origin", {0, 0});
  // Ten rows, 40 world units high, the corner 6 units above the window: 6 / 4
  // rounded up drops two rows, and the corner's -6 maps to -1.
  call("move_to", {40, w(-6)});
  std::vector<uint8_t> rows;
  for (int r = 0; r < 10; ++r) rows.push_back(uint8_t(0x80 >> (r % 8)));
  blit(place(rows), 10, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(screen_bytes(10, 0, 10, 1),
            (std::vector<uint8_t>{0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x00}));
  // Left of the window by 13 units: 13 / 4 rounded up is 4 pixels, so the
  // first byte is dropped; the corner maps to -13 / 4 = -3, the second byte
  // to column 5.
  clear_screen();
  call("move_to", {w(-13), 400});
  blit(place({0xFF, 0xC3}), 1, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(lit_pixels(), (Pixels{{5, 100}, {6, 100}, {11, 100}, {12, 100}}));
}

TEST_P(BlitTest, BitmapsWhollyOutsideTheWindowDrawNothing) {
  call("set_window", {100, 100, 200, 200});
  call("set_origin", {100, 100});
  const hw::FarPtr b = place({0xFF, 0xFF});
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{201, 150}, {150, 201}, {84, 150}, {150, 98}}) {
    call("move_to", {w(x), w(y)});
    blit(b, 2, 2, 0, 0, 0, 0, 0);
  }
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(BlitTest, UnalignedColumnsSplitEachByteAndAddOne) {
  call("move_to", {3, 0});
  const machine::VgaCounters before = machine().vga.counters();
  blit(place({0xF0, 0x0F, 0x81, 0x18}), 2, 2, 0, 0, 0, 0, 0);
  const machine::VgaCounters& after = machine().vga.counters();
  EXPECT_EQ(screen_bytes(0, 0, 2, 3), (std::vector<uint8_t>{0x1E, 0x01, 0xE0, 0x10, 0x23, 0x00}));
  EXPECT_EQ(after.window_writes - before.window_writes, 6u);
  EXPECT_EQ(after.window_reads - before.window_reads, 6u);
}

TEST_P(BlitTest, ColourAndRasterOperationApply) {
  call("set_colour", {2});
  call("fill_rect", {0, 0, 31, 1});
  call("set_colour", {5});
  call("move_to", {8, 0});
  const hw::FarPtr b = place({0xF0, 0xF0});
  blit(b, 2, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(pixel(8, 0), 7);   // 2 OR 5
  EXPECT_EQ(pixel(12, 0), 2);  // a 0 bit leaves the screen
  call("xor_mode");
  blit(b, 2, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(pixel(8, 1), 2);  // 7 XOR 5
  blit(b, 2, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(pixel(8, 1), 7);
}

// The tests that cross banks, on every card.
class BlitBankTest : public BlitTest {};

TEST_P(BlitBankTest, RowsAcrossTheBankBoundaryAreContinuous) {
  for (int x : {64, 67}) {
    SCOPED_TRACE(x);
    clear_screen();
    call("move_to", {w(x), 509});
    const uint64_t before = bank_switches();
    const Bits s = random_bits(24, 6, 5);
    blit(place(s.bytes()), 6, 3, 0, 0, 0, 0, 0);
    EXPECT_EQ(bank_switches() - before, 2u);  // to bank 0, then 1
    expect_drawn(s, x, 509);
  }
  // Clipped across (one byte dropped on the left) the walk is the same.
  clear_screen();
  call("set_window", {8, 0, 1023, 767});
  call("set_origin", {8, 0});
  call("move_to", {4, 510});
  blit(place({0xFF, 0x81, 0xFF, 0x42, 0xFF, 0x24}), 3, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(screen_bytes(8, 510, 3, 1), (std::vector<uint8_t>{0x08, 0x04, 0x02}));
  EXPECT_EQ(screen_bytes(12, 510, 3, 1), (std::vector<uint8_t>{0x81, 0x42, 0x24}));
}

TEST_P(BlitTest, QuarterTurnsOfASmallBitmap) {
  // Stored W 3, H 2: rows 0xE0 and 0x80.
  const Bits s = from_rows(3, {0xE0, 0x80});
  const hw::FarPtr b = place(s.bytes());
  call("move_to", {16, 16});
  blit(b, 3, 1, 0, 0, 2, 1, 3);
  EXPECT_EQ(screen_bytes(16, 16, 3, 1), (std::vector<uint8_t>{0xC0, 0x40, 0x40}));
  clear_screen();
  blit(b, 3, 1, 0, 0, 2, 1, 1);
  EXPECT_EQ(screen_bytes(16, 16, 3, 1), (std::vector<uint8_t>{0x80, 0x80, 0xC0}));
  clear_screen();
  blit(b, 2, 1, 0, 0, 2, 1, 4);
  EXPECT_EQ(screen_bytes(16, 16, 2, 1), (std::vector<uint8_t>{0xE0, 0x20}));
}

TEST_P(BlitTest, TheFlippedCopyIsBuiltInTheSecondAreaOnly) {
  fill_scratch(0x5A);
  call("move_to", {16, 16});
  blit(place({0xE0, 0x80}), 2, 1, 0, 0, 2, 1, 6);
  EXPECT_EQ(screen_bytes(16, 16, 2, 1), (std::vector<uint8_t>{0x80, 0xE0}));
  EXPECT_EQ(scratch_area(0, 0x2000), std::vector<uint8_t>(0x2000, 0x5A));
  const std::vector<uint8_t> second = scratch_area(1, 3);
  EXPECT_EQ(second, (std::vector<uint8_t>{0x80, 0xE0, 0x5A}));
  // Code 4 flips into the second area, then turns half round into the first.
  blit(place({0xE0, 0x80}), 2, 1, 0, 0, 2, 1, 4);
  EXPECT_EQ(scratch_area(1, 2), (std::vector<uint8_t>{0x80, 0xE0}));
  EXPECT_EQ(scratch_area(0, 3), (std::vector<uint8_t>{0xE0, 0x20, 0x5A}));
}

TEST_P(BlitTest, EveryOrientationLandsEachPixelWhereItsCodeSays) {
  // Sizes whole and partial in eight-pixel blocks each way, down to one pixel.
  const int sizes[][2] = {{13, 10}, {8, 8}, {1, 1}, {1, 17}, {17, 1}, {24, 9}, {9, 24}, {40, 33}};
  for (const auto& size : sizes) {
    const Bits s = random_bits(size[0], size[1], 7);
    for (int code = 0; code < 8; ++code) {
      SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << " code " << code);
      clear_screen();
      call("move_to", {w(101 + 48 * code), 40});
      blit_oriented(s, code);
      expect_drawn(oriented(s, code), 101 + 48 * code, 40);
    }
  }
}

TEST_P(BlitTest, TurnedOrientationsClipLikeTheShapeTheyDraw) {
  // Orientation 3 of W 20, H 12: 20 rows of 2 bytes, the top 5 above the
  // window and the second byte beyond its right edge.
  const Bits s = random_bits(20, 12, 11);
  const Bits d = oriented(s, 3);
  call("set_window", {0, 100, 207, 767});
  call("set_origin", {0, 100});
  call("move_to", {200, 95});
  blit(place(s.bytes()), d.height, d.row_bytes(), 0, 0, 19, 11, 3);
  Bits visible(8, d.height - 5);
  for (int r = 5; r < d.height; ++r)
    for (int c = 0; c < 8; ++c) visible.px[r - 5][c] = d.px[r][c];
  expect_drawn(visible, 200, 100);
}

// W 256, H 248: the turned copy is 7,936 bytes. It is cleared whole, so
// nothing left in the ScratchBuffer by an earlier blit is drawn.
TEST_P(BlitTest, ALargeTurnedCopyIsDrawnExactlyOverStaleBits) {
  Bits ones(256, 256);
  for (auto& row : ones.px) row.assign(256, true);
  const Bits s = random_bits(256, 248, 3);
  const hw::FarPtr all_ones = place(ones.bytes(), "ones");
  const hw::FarPtr bitmap = place(s.bytes(), "bitmap");
  for (int code : {1, 5}) {
    SCOPED_TRACE(code);
    // Both areas full of set bits: orientation 5 of 256 x 256 fills each.
    blit(all_ones, 256, 32, 0, 0, 255, 255, 5);
    EXPECT_EQ(scratch_area(0, 0x2000), std::vector<uint8_t>(0x2000, 0xFF));
    EXPECT_EQ(scratch_area(1, 0x2000), std::vector<uint8_t>(0x2000, 0xFF));
    clear_screen();
    call("move_to", {300, 200});
    blit(bitmap, 256, 31, 0, 0, 255, 247, code);
    expect_drawn(oriented(s, code), 300, 200);
    call("move_to", {0, 0});
    clear_screen();
  }
}

// A row 34,000 pixels wide, turned half round or mirrored: drawn column c is
// stored column 33,999 - c. The window shows drawn columns 1,000 to 2,023
// (stored 32,999 down to 31,976), and lies left of world x 0, so that neither
// the world extent nor the overhangs wrap in 16 bits.
TEST_P(BlitTest, StoredColumnsBeyond32767TurnExactly) {
  const Bits wide = random_bits(34000, 1, 13);
  const hw::FarPtr row = place(wide.bytes(), "wide");
  call("set_window", {w(-2000), 0, w(-977), 767});
  call("set_origin", {0, 0});
  for (int code : {2, 4}) {
    SCOPED_TRACE(code);
    clear_screen();
    call("move_to", {w(-3000), 100});
    blit(row, 1, 4250, 0, 0, 33999, 0, code);
    const Bits turned = oriented(wide, code);
    Bits shown(1024, 1);
    for (int x = 0; x < 1024; ++x) shown.px[0][x] = turned.px[0][1000 + x];
    expect_drawn(shown, 0, 100);
  }
}

TEST_P(BlitTest, ACopyThatDoesNotFitDrawsNothingButMovesTheCurrentPoint) {
  fill_scratch(0x5A);
  // Orientation 1 of W 256, H 264: 256 rows of 33 bytes, more than 8,192.
  const hw::FarPtr big = place(std::vector<uint8_t>(32 * 264, 0xFF), "big");
  call("move_to", {10, 10});
  blit(big, 256, 33, 5, 6, 255, 263, 1);
  // Orientation 5 of W 9, H 4100: the turned copy (9 rows of 513 bytes)
  // fits, the flipped copy (4,100 rows of 2 bytes) does not.
  const hw::FarPtr tall = place(std::vector<uint8_t>(2 * 4100, 0xFF), "tall");
  blit(tall, 9, 513, 1, 1, 8, 4099, 5);
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(state().state.cur_x, 16);
  EXPECT_EQ(state().state.cur_y, 17);
  EXPECT_EQ(scratch_area(0, 0x4000), std::vector<uint8_t>(0x4000, 0x5A));
}

TEST_P(BlitTest, OrientationsAboveSevenDrawNothing) {
  fill_scratch(0x5A);
  const hw::FarPtr b = place({0xE0, 0x80});
  call("move_to", {16, 16});
  for (int code : {8, 9, 12, 14, 15, 0x80, 0xFF}) blit(b, 2, 1, 1, 0, 2, 1, code);
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(state().state.cur_x, 23);
  EXPECT_EQ(scratch_area(0, 0x4000), std::vector<uint8_t>(0x4000, 0x5A));
  // Only the low byte of the word is the orientation: 0x0100 is 0.
  blit(b, 2, 1, 0, 0, 2, 1, 0x0100);
  EXPECT_EQ(screen_bytes(23, 16, 2, 1), (std::vector<uint8_t>{0xE0, 0x80}));
}

TEST_P(BlitTest, WithoutAScratchBufferOnlyOrientationZeroDraws) {
  call("free_buffers");
  ASSERT_EQ(state().state.scratch.segment, 0);
  const hw::FarPtr b = place({0xE0, 0x80});
  call("move_to", {16, 16});
  for (int code = 1; code < 8; ++code) blit(b, code & 1 ? 3 : 2, 1, 0, 0, 2, 1, code);
  EXPECT_TRUE(lit_pixels().empty());
  blit(b, 2, 1, 0, 0, 2, 1, 0);
  EXPECT_EQ(screen_bytes(16, 16, 2, 1), (std::vector<uint8_t>{0xE0, 0x80}));
}

TEST_P(BlitTest, AShapeThatIsNotTheOrientationsIsRefused) {
  const hw::FarPtr b = place(std::vector<uint8_t>(16, 0xFF));
  call("move_to", {16, 16});
  blit(b, 2, 1, 0, 0, 2, 1, 3);  // orientation 3 of W 3, H 2 draws 3 rows
  blit(b, 3, 2, 0, 0, 2, 1, 1);  // ... of 1 byte
  blit(b, 3, 1, 0, 0, 2, 1, 2);  // orientation 2 draws 2 rows
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(BlitTest, A64By64BlitWritesEachByteOnce) {
  const std::vector<uint8_t> bitmap(512, 0xA5);
  const hw::FarPtr b = place(bitmap);
  for (int x : {64, 67}) {
    SCOPED_TRACE(x);
    call("move_to", {w(x), 100});
    const machine::VgaCounters before = machine().vga.counters();
    const host::CallResult r = call("blit_bitmap", {b.segment, b.offset, 64, 8, 0, 0, 0, 0, 0});
    const machine::VgaCounters& after = machine().vga.counters();
    const uint64_t bytes = x % 8 ? 64 * 9 : 64 * 8;
    EXPECT_EQ(after.window_writes - before.window_writes, bytes);
    EXPECT_EQ(after.window_reads - before.window_reads, bytes);
    EXPECT_EQ(after.port_writes - before.port_writes, 2u);
    if (GetParam() == host::BackendKind::emulated) {
      std::printf("  64 x 64 blit at column %d: %llu instructions, %.2f per video byte\n", x,
                  static_cast<unsigned long long>(r.instructions), double(r.instructions) / bytes);
    }
  }
}

VGW_ON_BOTH_BACKENDS(BlitTest);
VGW_ON_EVERY_CARD(BlitBankTest);

}  // namespace
}  // namespace vgwtest
