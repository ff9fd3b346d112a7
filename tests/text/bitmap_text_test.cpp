// Bitmap-font text: the font's layout, every glyph at byte-aligned and odd
// columns, the window tests, overbars, codes without glyphs, the conversion
// of zero-terminated strings, the row walk across the bank boundary and the
// banner.
#include <string>

#include "state/identity.h"
#include "tests/support/driver_test.hpp"
#include "text/bitmap_font.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels sorted(Pixels p) {
  std::sort(p.begin(), p.end(), [](auto a, auto b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  return p;
}

// The pixels of code's glyph (and overbar) with its bottom-left corner at
// screen (sx, sy), from the font table itself.
void add_glyph(Pixels& out, uint8_t code, int sx, int sy) {
  const uint8_t g = code & 0x7F;
  if (g < 0x20) return;
  const uint8_t* rows = &vgw::BitmapFont.bytes[(g - 0x20) * 8];
  for (int r = 0; r < 8; ++r)
    for (int bit = 0; bit < 8; ++bit)
      if (rows[r] & (0x80 >> bit)) out.emplace_back(sx + bit, sy - r);
  if (code & 0x80) {
    const int bar = sy - ((sx & 7) ? 9 : 10);
    for (int x = sx; x < sx + 8; ++x) out.emplace_back(x, bar);
  }
}

Pixels glyphs(const std::vector<uint8_t>& codes, int sx, int sy) {
  Pixels out;
  for (size_t k = 0; k < codes.size(); ++k)
    add_glyph(out, codes[k], sx + 8 * static_cast<int>(k), sy);
  return sorted(out);
}

std::vector<uint8_t> bytes_of(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// ---- The font table ------------------------------------------------------

struct ListedGlyph {
  uint8_t code;
  uint8_t bytes[8];
};

TEST(BitmapFont, TheListedGlyphsHaveExactlyTheirBytes) {
  const ListedGlyph listed[] = {
      {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0x30, {0x00, 0x7C, 0xC2, 0xA2, 0x92, 0x8A, 0x86, 0x7C}},
      {0x41, {0x00, 0x82, 0x82, 0xFE, 0x82, 0x82, 0x44, 0x38}},
      {0x5F, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0x67, {0x7C, 0x02, 0x7E, 0x82, 0x82, 0x7C, 0x00, 0x00}},
      {0x7F, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const ListedGlyph& g : listed) {
    SCOPED_TRACE(g.code);
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(vgw::BitmapFont.bytes[(g.code - 0x20) * 8 + r], g.bytes[r]) << r;
  }
}

TEST(BitmapFont, OnlyTheCommaSemicolonUnderscoreAndDescendersUseRowZero) {
  const std::string users = ",;_gjpqy";
  for (int c = 0x20; c < 0x80; ++c) {
    const uint8_t row0 = vgw::BitmapFont.bytes[(c - 0x20) * 8];
    EXPECT_EQ(row0 != 0, users.find(static_cast<char>(c)) != std::string::npos) << "code " << c;
  }
  // Capitals and digits stand on row 1 and reach the top row.
  for (const char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    EXPECT_NE(vgw::BitmapFont.bytes[(c - 0x20) * 8 + 1], 0) << c;
    EXPECT_NE(vgw::BitmapFont.bytes[(c - 0x20) * 8 + 7], 0) << c;
  }
}

// ---- Drawing -------------------------------------------------------------

class BitmapTextTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(2), 0);
    full_screen_window();
  }
  hw::FarPtr counted(const std::vector<uint8_t>& chars) {
    std::vector<uint8_t> b{static_cast<uint8_t>(chars.size())};
    b.insert(b.end(), chars.begin(), chars.end());
    return place(b, "string");
  }
  hw::FarPtr cstr(const std::string& s) {
    std::vector<uint8_t> b = bytes_of(s);
    b.push_back(0);
    return place(b, "cstr");
  }
  void text(hw::FarPtr s, int x, int y) { call("text", {s.segment, s.offset, w(x), w(y)}); }
  void text_cstr(int max_len, hw::FarPtr s, int x, int y) {
    call("text_cstr", {w(max_len), s.segment, s.offset, w(x), w(y)});
  }
  std::pair<int16_t, int16_t> current_point() { return {state().state.cur_x, state().state.cur_y}; }
  void clear() { call("clear_rect", {0, 0, 1023, 767}); }
};

TEST_P(BitmapTextTest, EveryGlyphAtAlignedAndOddColumns) {
  std::vector<uint8_t> all;
  for (int c = 0x20; c < 0x80; ++c) all.push_back(static_cast<uint8_t>(c));
  const hw::FarPtr s = counted(all);
  for (const int x : {0, 3, 7}) {
    SCOPED_TRACE(x);
    clear();
    text(s, x, 100);
    EXPECT_EQ(lit_pixels(), glyphs(all, x, 100));
  }
}

TEST_P(BitmapTextTest, GlyphRowsCombineWithTheScreen) {
  call("set_colour", {2});
  call("fill_rect", {0, 90, 63, 100});
  call("set_colour", {5});
  text(counted({0x7F}), 13, 100);  // OR: colour 2 | 5 = 7 under the block, 2 beside it
  EXPECT_EQ(pixel(13, 99), 7);
  EXPECT_EQ(pixel(20, 94), 7);
  EXPECT_EQ(pixel(12, 99), 2);
  EXPECT_EQ(pixel(21, 99), 2);
  EXPECT_EQ(pixel(13, 100), 2);  // the block's bottom row is empty
  const auto before = machine().vga.planes();
  call("xor_mode");
  const hw::FarPtr s = counted(bytes_of("XOR twice"));
  text(s, 5, 50);
  text(s, 5, 50);
  EXPECT_TRUE(machine().vga.planes() == before);
}

struct WindowCase {
  const char* name;
  std::string chars;
  int x, y;
  Pixels expected;  // screen pixels, with window (0, 0)-(100, 100) at origin (0, 0)
};

TEST_P(BitmapTextTest, WindowTests) {
  call("set_window", {0, 0, 100, 100});
  const WindowCase cases[] = {
      {"a cell at x = 92 is drawn", "AB", 84, 50, glyphs(bytes_of("AB"), 84, 50)},
      {"a cell at x = 93 ends the string", "ABC", 77, 50, glyphs(bytes_of("AB"), 77, 50)},
      {"cells left of the window are skipped", "ABCD", -20, 50, glyphs(bytes_of("D"), 4, 50)},
      {"a string ending left of the window", "AB", -17, 50, {}},
      {"a string starting right of the window", "A", 101, 50, {}},
      {"y = win_ymin + 7 is drawn", "A", 0, 7, glyphs(bytes_of("A"), 0, 7)},
      {"y = win_ymin + 6 is not", "A", 0, 6, {}},
      {"y = win_ymax is drawn", "g", 0, 100, glyphs(bytes_of("g"), 0, 100)},
      {"y = win_ymax + 1 is not", "A", 0, 101, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    text(counted(bytes_of(c.chars)), c.x, c.y);
    EXPECT_EQ(lit_pixels(), c.expected);
    EXPECT_EQ(current_point(),
              std::make_pair(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)));
  }
}

TEST_P(BitmapTextTest, WindowAndOriginMapTheCells) {
  call("set_window", {w(-300), 1000, w(-100), 1100});
  call("set_origin", {500, 300});
  text(counted(bytes_of("Hi")), -290, 1050);
  EXPECT_EQ(lit_pixels(), glyphs(bytes_of("Hi"), 510, 350));
}

struct CodeCase {
  const char* name;
  std::vector<uint8_t> chars;
  int x;
  Pixels expected;
};

TEST_P(BitmapTextTest, OverbarsAndCodesWithoutGlyphs) {
  Pixels bar_aligned = glyphs({0x41}, 16, 100), bar_odd = glyphs({0x41}, 17, 100);
  for (int x = 16; x < 24; ++x) bar_aligned.emplace_back(x, 90);
  for (int x = 17; x < 25; ++x) bar_odd.emplace_back(x, 91);
  const CodeCase cases[] = {
      {"0xC1 at sx = 16: A, overbar on row sy - 10", {0xC1}, 16, sorted(bar_aligned)},
      {"0xC1 at sx = 17: A, overbar on row sy - 9", {0xC1}, 17, sorted(bar_odd)},
      {"0x85 draws nothing and the next cell moves on", {0x85, 'A'}, 16, glyphs({'A'}, 24, 100)},
      {"0x9F draws nothing, not even the overbar",
       {0x9F, 0x00, 0x1F, 'B'},
       16,
       glyphs({'B'}, 40, 100)},
      {"0x7F: a block 8 wide, 7 high, row sy empty", {0x7F}, 16, glyphs({0x7F}, 16, 100)},
      {"0xA0: an overbar over a blank", {0xA0}, 8, glyphs({0xA0}, 8, 100)},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    text(counted(c.chars), c.x, 100);
    EXPECT_EQ(lit_pixels(), c.expected);
  }
  clear();
  text(counted({0x7F}), 16, 100);
  const Pixels block = lit_pixels();
  ASSERT_EQ(block.size(), 56u);
  EXPECT_EQ(block.front(), std::make_pair(16, 93));
  EXPECT_EQ(block.back(), std::make_pair(23, 99));
}

TEST_P(BitmapTextTest, CurrentPointIsSetOrMovedAndNeverAdvanced) {
  const hw::FarPtr s = counted(bytes_of("ABCDEFGH"));
  call("move_to", {100, 200});
  call("text_rel", {s.segment, s.offset, 8, 0});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{108}, int16_t{200}));
  EXPECT_EQ(lit_pixels(), glyphs(bytes_of("ABCDEFGH"), 108, 200));
  const hw::FarPtr c = cstr("xyz");
  call("text_cstr_rel", {10, c.segment, c.offset, w(-8), 10});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{100}, int16_t{210}));
  Pixels both = glyphs(bytes_of("ABCDEFGH"), 108, 200);
  for (auto p : glyphs(bytes_of("xyz"), 100, 210)) both.push_back(p);
  EXPECT_EQ(lit_pixels(), sorted(both));
}

TEST_P(BitmapTextTest, AtDivisorTwoNothingIsDrawnAndTheCStringIsNotRead) {
  call("set_scale", {2});
  const machine::VgaCounters before = machine().vga.counters();
  text(counted(bytes_of("AB")), 100, 200);
  EXPECT_EQ(current_point(), std::make_pair(int16_t{100}, int16_t{200}));
  // A pointer to memory the host never handed over: on the native backend the
  // guard records any read of it.
  call("text_cstr", {10, 0x3000, 0x0000, 40, 50});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{40}, int16_t{50}));
  call("text_cstr_rel", {10, 0x3000, 0x0000, 1, 2});
  EXPECT_EQ(current_point(), std::make_pair(int16_t{41}, int16_t{52}));
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(machine().vga.counters().window_writes, before.window_writes);
}

struct ConvertCase {
  const char* name;
  int max_len;
  int drawn;  // cells drawn from the first
};

TEST_P(BitmapTextTest, ZeroTerminatedStringsAreConvertedWithinTheirLimits) {
  const hw::FarPtr abc = cstr("ABCDEFG");
  const ConvertCase short_cases[] = {
      {"max_len 3 passes four characters", 3, 4},
      {"max_len 0 passes one", 0, 1},
      {"the terminator ends a longer max_len", 20, 7},
      {"a negative max_len passes nothing", -1, 0},
      {"max_len -32768", -32768, 0},
  };
  const std::vector<uint8_t> letters = bytes_of("ABCDEFG");
  for (const ConvertCase& c : short_cases) {
    SCOPED_TRACE(c.name);
    clear();
    text_cstr(c.max_len, abc, 16, 100);
    EXPECT_EQ(lit_pixels(), glyphs({letters.begin(), letters.begin() + c.drawn}, 16, 100));
  }
  // 400 characters: the cells from the 250th on are placed at columns 0 to
  // 47, so that the last cells converted are on the screen.
  const hw::FarPtr long_string = cstr(std::string(400, 'M'));
  const ConvertCase long_cases[] = {
      {"max_len 300 converts 255", 300, 5},
      {"max_len 32767 converts 255", 32767, 5},
      {"max_len 254 converts 255", 254, 5},
      {"max_len 253 converts 254", 253, 4},
  };
  for (const ConvertCase& c : long_cases) {
    SCOPED_TRACE(c.name);
    clear();
    text_cstr(c.max_len, long_string, -250 * 8, 100);
    EXPECT_EQ(lit_pixels(), glyphs(std::vector<uint8_t>(c.drawn, 'M'), 0, 100));
  }
  clear();
  text_cstr(10, cstr(""), 16, 100);
  text(counted({}), 16, 100);
  EXPECT_TRUE(lit_pixels().empty());
}

TEST_P(BitmapTextTest, RowsWalkUpAcrossTheBankBoundary) {
  machine::Vga& vga = machine().vga;
  const uint64_t before = vga.counters().bank_register_writes;
  text(counted({0x7F, 0xC1}), 16, 515);  // rows 515-512 in bank 1, 511-508 in bank 0
  EXPECT_EQ(lit_pixels(), glyphs({0x7F, 0xC1}, 16, 515));
  // Each cell maps bank 1 for its bottom row and bank 0 on the way up.
  EXPECT_EQ(vga.counters().bank_register_writes - before, 4u);
  EXPECT_EQ(vga.extended(0xB2) & 0xEE, 0x00);
  clear();
  // Overbars cross too: a cell whose top row is 512 has its bar in bank 0.
  text(counted({0xC1}), 17, 519);
  text(counted({0xC1}), 32, 519);
  EXPECT_EQ(lit_pixels(), sorted([] {
              Pixels p = glyphs({0xC1}, 17, 519);
              for (auto q : glyphs({0xC1}, 32, 519)) p.push_back(q);
              return p;
            }()));
}

struct OddColumnCase {
  const char* name;
  std::vector<uint8_t> chars;
  int x, y;
  int first, cells;  // the cells that reach the screen: chars[first] on, from x + 8 * first
  int window_right = 1023;
};

// Cells at an odd column share their byte columns with their neighbours:
// each pair of neighbours' pixels are drawn, and nothing else, whatever
// stands between or around them (codes without glyphs, overbars, cells off
// the screen), on rows on either side of the bank boundary, under OR and
// XOR (where drawing twice restores the screen); the bank left mapped is
// that of the last row written: the last cell's top row or overbar. Runs at
// byte-aligned columns are held to the same, at the screen's and the
// window's edges and on either side of the bank boundary.
TEST_P(BitmapTextTest, OddColumnsShareEachByteBetweenNeighbours) {
  const std::vector<uint8_t> mixed{'A', 0x05, 'B', 0xC3, 0x9F, 'D', 0x20, 'g', 0xFF};
  const OddColumnCase cases[] = {
      {"a sentence", bytes_of("Hello, world"), 3, 100, 0, 12},
      {"blanks and overbars between glyphs", mixed, 5, 100, 0, 9},
      {"a blank first and last", {0x00, 'W', 'W', 0x1F}, 1, 100, 0, 4},
      {"the right edge ends the string", bytes_of("ABCDEFG"), 997, 100, 0, 3},
      {"cells left of the window are skipped", bytes_of("ABCDEF"), -13, 100, 2, 4},
      {"bottom row 511", mixed, 3, 511, 0, 9},
      {"bottom row 512: the rows cross", mixed, 3, 512, 0, 9},
      {"bottom row 518: top row 511", mixed, 3, 518, 0, 9},
      {"bottom row 519: the overbar on row 510", mixed, 3, 519, 0, 9},
      {"bottom row 520: the overbar on row 511", mixed, 3, 520, 0, 9},
      {"bottom row 521: all in bank 1", mixed, 3, 521, 0, 9},
      {"bottom row 767", mixed, 7, 767, 0, 9},
      {"top row 0: the overbars left out", mixed, 3, 7, 0, 9},
      {"an overbar last, in bank 0 above bank 1", {'A', 0xC1}, 3, 519, 0, 2},
      // Byte-aligned runs: one loop for a run wholly on the screen and in
      // one bank with its overbars, the cell by cell walk for the others.
      {"aligned: a sentence", bytes_of("Hello, world"), 0, 100, 0, 12},
      {"aligned: blanks and overbars", mixed, 8, 100, 0, 9},
      {"aligned: bottom row 511", mixed, 16, 511, 0, 9},
      {"aligned: bottom row 512", mixed, 16, 512, 0, 9},
      {"aligned: bottom row 518", mixed, 16, 518, 0, 9},
      {"aligned: bottom row 519", mixed, 16, 519, 0, 9},
      {"aligned: bottom row 521: the overbar on row 511", mixed, 16, 521, 0, 9},
      {"aligned: bottom row 522: all in bank 1", mixed, 16, 522, 0, 9},
      {"aligned: bottom row 767", mixed, 1008 - 64, 767, 0, 9},
      {"aligned: top row 0, the overbars left out", mixed, 0, 7, 0, 9},
      {"aligned: the overbars on row 0", mixed, 0, 10, 0, 9},
      {"aligned: the last cell at the screen's right edge", bytes_of("ABCDEFGHIJ"), 944, 100, 0, 10, 2047},
      {"aligned: the last cell past the screen", bytes_of("ABCDEFGHIJ"), 952, 100, 0, 9, 2047},
      {"aligned: the window's right edge ends the string", bytes_of("ABCDEFGHIJ"), 952, 100, 0, 8},
      {"aligned: cells left of the window are skipped", bytes_of("ABCDEF"), -16, 100, 2, 4},
      {"aligned: an overbar last above bank 1", {'A', 0xC1}, 8, 521, 0, 2},
      {"aligned: a blank last", {'A', 'B', 0x01}, 8, 515, 0, 3},
  };
  for (const char* mode : {"normal_mode", "xor_mode"}) {
    call(mode);
    for (const OddColumnCase& c : cases) {
      SCOPED_TRACE(std::string(mode) + ": " + c.name);
      call("set_window", {0, 0, w(c.window_right), 767});
      clear();
      const hw::FarPtr s = counted(c.chars);
      text(s, c.x, c.y);
      const std::vector<uint8_t> shown(c.chars.begin() + c.first,
                                       c.chars.begin() + c.first + c.cells);
      Pixels expected;
      for (const auto& p : glyphs(shown, c.x + 8 * c.first, c.y))
        if (p.second >= 0) expected.push_back(p);
      EXPECT_EQ(lit_pixels(), expected);
      const uint8_t last = shown.back();
      const int last_x = c.x + 8 * (c.first + c.cells - 1);
      int last_row = c.y - 7;
      if ((last & 0x7F) < 0x20) last_row = c.y;
      else if ((last & 0x80) && c.y - ((last_x & 7) ? 9 : 10) >= 0) last_row = c.y - ((last_x & 7) ? 9 : 10);
      EXPECT_EQ(state().adapter.bank, last_row >= 512 ? 1 : 0);
      if (std::string(mode) == "xor_mode") {
        text(s, c.x, c.y);
        EXPECT_TRUE(lit_pixels().empty());
      }
    }
  }
}

TEST_P(BitmapTextTest, BannerFillsSixtyNineCellsOnRow28) {
  call("set_window", {100, 100, 200, 200});
  call("set_origin", {300, 300});
  call("set_scale", {2});
  call("move_to", {7, 9});
  call("set_colour", {12});
  call("show_banner");
  const std::string name = VGW_DEVICE_NAME, version = "   V4.02   12-FEB-91";
  ASSERT_EQ(name.size(), 47u);
  EXPECT_EQ(lit_pixels(), glyphs(bytes_of(name + version), 0, 28));
  // The version starts at column 376 with three blanks, so its V stands at
  // 400; its CR and LF are the last two cells, blank: columns 536 to 551.
  for (const auto& [x, y] : lit_pixels()) {
    ASSERT_TRUE(x < 376 || (x >= 400 && x < 536)) << x;
    ASSERT_GE(y, 21);
    ASSERT_LE(y, 28);
  }
  EXPECT_EQ(pixel(400, 22), 12);  // the top of the V's left arm
  EXPECT_EQ(pixel(406, 22), 12);
  EXPECT_EQ(current_point(), std::make_pair(int16_t{7}, int16_t{9}));
}

VGW_ON_BOTH_BACKENDS(BitmapTextTest);

}  // namespace
}  // namespace vgwtest
