// Stroke-font text: the font's lists, the strokes drawn through line_rel at
// any size and divisor, the fallback to bitmap text, negative sizes,
// overbars, the escape to the alternate symbols and the CurrentPoint, which
// always ends where the string starts.
#include <functional>
#include <string>

#include "tests/support/driver_test.hpp"
#include "text/stroke_font.hpp"

namespace vgwtest {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// A stroke list is a run of bytes ended by a zero byte. Each byte is an index that stroke_word
// turns into a 16-bit movement word, so index 0 cannot stand for a stroke and the loop needs no
// length.
std::vector<uint16_t> list_words(const uint8_t* list) {
  std::vector<uint16_t> out;
  for (; *list != 0; ++list) out.push_back(vgw::stroke_word(*list));
  return out;
}

// ---- The font table ------------------------------------------------------

TEST(StrokeFont, TheListedStrokeListsAreExactlyTheirWords) {
  using Words = std::vector<uint16_t>;
  EXPECT_EQ(list_words(vgw::main_stroke_list(0x20)), (Words{0x0008}));
  // A word has the pen in bit 15 (set draws, clear only moves), a signed 7-bit dy in bits 8 to 14
  // and a signed 8-bit dx in the low byte, with y growing downwards. So L is 0x7900, up 7 with the
  // pen lifted, 0x8700, a stroke down 7, 0x8004, a stroke right 4, and 0x0004, a move of 4 more to
  // the end of the cell at x = 8.
  EXPECT_EQ(list_words(vgw::main_stroke_list(0x4C)), (Words{0x7900, 0x8700, 0x8004, 0x0004}));
  // The pen runs up and over to (4, 0), lifts to (4, -3) and draws the crossbar back to (0, -3).
  // The last word, 0x0308, moves with the pen lifted to (8, 0), where the next character starts.
  EXPECT_EQ(list_words(vgw::main_stroke_list(0x41)),
            (Words{0xFA00, 0xFF01, 0x8002, 0x8101, 0x8600, 0x7D00, 0x80FC, 0x0308}));
  EXPECT_EQ(list_words(vgw::main_stroke_list(0x5F)), (Words{0x8008}));
  // The three strokes go (0, 0), (8, 0), (0, -3) and back to (0, 0). Unlike a printable character
  // this list leaves the pen at its own origin, so the next character is drawn over the same cell.
  EXPECT_EQ(list_words(vgw::main_stroke_list(0x00)), (Words{0x8008, 0xFDF8, 0x8300}));
  EXPECT_EQ(list_words(vgw::alternate_stroke_list(0x00)), (Words{0x800C, 0xFAF4, 0x8600}));
}

// Both fields are checked at their limits. Bit 15 must not leak into dy: 0xFA00 has 0x7A in its
// seven bits, which is 122 - 128 = -6, and the sign turns over between 0x3F and 0x40. The low byte
// turns over between 0x7F and 0x80 in the same way.
TEST(StrokeFont, MovementWordsDecodeAsSignedFields) {
  EXPECT_EQ(vgw::pen_dx(0x80FC), -4);
  EXPECT_EQ(vgw::pen_dy(0x80FC), 0);
  EXPECT_EQ(vgw::pen_dy(0xFA00), -6);
  EXPECT_EQ(vgw::pen_dy(0x3F00), 63);
  EXPECT_EQ(vgw::pen_dy(0x4000), -64);
  EXPECT_EQ(vgw::pen_dx(0x007F), 127);
  EXPECT_EQ(vgw::pen_dx(0x0080), -128);
}

TEST(StrokeFont, SharedListsAndTheGeometryOfCharacters) {
  // The lists are compared as pointers, not by content: these codes have to return the very list
  // of the blank, and an equal copy elsewhere would fail.
  for (int g = 0x16; g < 0x20; ++g)
    EXPECT_EQ(vgw::main_stroke_list(g), vgw::main_stroke_list(0x20)) << g;
  for (int g = 0x1B; g < 0x20; ++g)
    EXPECT_EQ(vgw::alternate_stroke_list(g), vgw::main_stroke_list(0x20)) << g;
  // The symbols are lists of their own, each drawing something.
  for (int g = 0; g < 0x16; ++g) {
    const std::vector<uint16_t> words = list_words(vgw::main_stroke_list(g));
    // Bit 15 in at least one word means that something is drawn. A list made only of moves, such
    // as the blank's 0x0008, would fail here.
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](uint16_t v) { return v & 0x8000; }))
        << g;
  }
  for (int g = 0; g < 0x1B; ++g) {
    const std::vector<uint16_t> words = list_words(vgw::alternate_stroke_list(g));
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](uint16_t v) { return v & 0x8000; }))
        << g;
  }
  // Printable characters: capitals and digits reach the cap line, the
  // descenders the descender line, and every list ends at (8, 0).
  for (int g = 0x20; g < 0x80; ++g) {
    // The walk starts on the baseline at (0, 0), and y is negative above it. The extremes take in
    // the end of every word, including moves with the pen lifted.
    int x = 0, y = 0, top = 0, bottom = 0;
    for (uint16_t v : list_words(vgw::main_stroke_list(g))) {
      x += vgw::pen_dx(v);
      y += vgw::pen_dy(v);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    // The drawing tests below rely on this end point: they place the next printable character 8
    // times the size to the right without walking the list.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(8, 0)) << g;
    const std::string caps = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", descenders = "gjpqy";
    const char c = static_cast<char>(g);
    if (caps.find(c) != std::string::npos) {
      EXPECT_EQ(top, -7) << c;
    }
    if (descenders.find(c) != std::string::npos) {
      EXPECT_EQ(bottom, 2) << c;
    }
    // Small letters without an ascender or a dot stop 4 units above the baseline. The nine letters
    // in the string reach another height and are left unchecked.
    if (c >= 'a' && c <= 'z' && std::string("bdfhijklt").find(c) == std::string::npos) {
      EXPECT_EQ(top, -4) << c;
    }
  }
}

// ---- Drawing -------------------------------------------------------------

Pixels lit(host::Session& s) {
  // The pixels are collected row by row, from left to right in each row. The order matters because
  // the tests compare whole vectors. Only lit or unlit is recorded, so a difference in colour does
  // not show here.
  Pixels out;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (s.machine().vga.pixel(x, y)) out.emplace_back(x, y);
  return out;
}

// Video memory, the driver's state and the VGA registers it loads.
void expect_same_machine(host::Session& got, host::Session& want) {
  // The planes are compared inside EXPECT_TRUE, so a mismatch is reported without printing their
  // contents.
  EXPECT_TRUE(got.machine().vga.planes() == want.machine().vga.planes());
  // The state has to match as a whole, so a caller must first bring both sessions to the same
  // CurrentPoint; the tests below do it with a final move_to on the reference side.
  EXPECT_EQ(got.backend().state_bytes(), want.backend().state_bytes());
  for (uint8_t i = 0; i < 9; ++i) EXPECT_EQ(got.machine().vga.graphics(i), want.machine().vga.graphics(i)) << +i;
  for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(got.machine().vga.sequencer(i), want.machine().vga.sequencer(i)) << +i;
}

// A second session in the same window and divisor, on which a test draws
// with line calls what it expects the stroke text to draw.
class Reference {
 public:
  Reference(const host::SessionOptions& o, uint16_t scale) : s(o) {
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"),
                     st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, 4, st.segment, st.offset});
    // The window is given in world units, so it grows with the divisor to keep covering the 1024
    // by 768 screen: at divisor 4 it runs to 4092 and 3068, which map to 1023 and 767.
    s.call("set_window", {0, 0, w(1023 * scale), w(767 * scale)});
    s.call("set_scale", {scale});
  }
  // A stroke list at m units a font unit, from (x, y).
  void strokes(const uint8_t* list, int x, int y, int m) {
    s.call("move_to", {w(x), w(y)});
    // Every movement is relative to where the last one ended, so the words must be sent in list
    // order, the moves with the pen lifted included. The product is formed as an int and cut to a
    // 16-bit word by w.
    for (const uint16_t word : list_words(list))
      s.call(word & 0x8000 ? "line_rel" : "move_rel",
             {w(vgw::pen_dx(word) * m), w(vgw::pen_dy(word) * m)});
  }
  void line(int x1, int y1, int x2, int y2) { s.call("line", {w(x1), w(y1), w(x2), w(y2)}); }
  void text(const std::vector<uint8_t>& chars, int x, int y) {
    // The length goes into one byte in front of the characters, so a string may hold at most 255
    // of them.
    std::vector<uint8_t> b{static_cast<uint8_t>(chars.size())};
    b.insert(b.end(), chars.begin(), chars.end());
    const hw::FarPtr p = s.place(b, "ref string");
    s.call("text", {p.segment, p.offset, w(x), w(y)});
  }
  host::Session s;
};

const uint8_t* main_list(int g) {
  return vgw::main_stroke_list(static_cast<uint8_t>(g));
}
const uint8_t* alt_list(int g) {
  return vgw::alternate_stroke_list(static_cast<uint8_t>(g));
}

class StrokeTextTest : public DriverTest {
 protected:
  // A failed ASSERT here is a fatal failure in SetUp, so the test body is not run on a display
  // that did not open.
  void SetUp() override { ASSERT_EQ(open_display(4), 0); }

 public:
  // The table's cases drive the test through these.
  using DriverTest::call;
  using DriverTest::place;
  void use_scale(uint16_t scale) {
    call("set_window", {0, 0, w(1023 * scale), w(767 * scale)});
    // The session lives through all cases of a test, so each setting is given again here and
    // nothing is left over from the case before.
    call("set_origin", {0, 0});
    call("set_scale", {scale});
  }
  // The escape test reads the byte behind an empty string's length byte, so
  // an empty string comes with one.
  hw::FarPtr counted(const std::vector<uint8_t>& chars) {
    std::vector<uint8_t> b{static_cast<uint8_t>(chars.size())};
    b.insert(b.end(), chars.begin(), chars.end());
    // A zero length followed by 0xFF is the escape. The zero placed here makes sure that an empty
    // string is just an empty string.
    if (chars.empty()) b.push_back(0);
    return place(b, "string");
  }
  void stroke(const std::vector<uint8_t>& chars, int x, int y, int size) {
    const hw::FarPtr p = counted(chars);
    call("stroke_text", {p.segment, p.offset, w(x), w(y), w(size)});
  }
  void stroke_rel(const std::vector<uint8_t>& chars, int dx, int dy, int size) {
    const hw::FarPtr p = counted(chars);
    call("stroke_text_rel", {p.segment, p.offset, w(dx), w(dy), w(size)});
  }
  void escape() {
    const hw::FarPtr p = place({0x00, 0xFF}, "escape");
    // The position is far from any the tests expect, so a CurrentPoint of (500, 500) would show
    // that the escape had moved it.
    call("stroke_text", {p.segment, p.offset, 500, 500, 2});
  }
  std::pair<int16_t, int16_t> current_point() { return {state().state.cur_x, state().state.cur_y}; }
  uint8_t armed() { return state().state.alternate_glyph; }
};

TEST_P(StrokeTextTest, LAtSizeTwo) {
  use_scale(1);
  stroke({'L'}, 100, 100, 2);
  Pixels expected;
  // At size 2 the pen moves up 14 to (100, 86), draws down to (100, 100) and then right 8 to (108,
  // 100). The corner belongs to both strokes, so the column stops at row 99 here and the row adds
  // the corner once, in the order in which the pixels are read.
  for (int y = 86; y < 100; ++y) expected.emplace_back(100, y);
  for (int x = 100; x <= 108; ++x) expected.emplace_back(x, 100);
  EXPECT_EQ(lit_pixels(), expected);
  EXPECT_EQ(current_point(), std::make_pair(int16_t{100}, int16_t{100}));
}

// `draw` runs on the fixture's session and `expect` on a fresh Reference with the same divisor.
// `end_point` is in world units, not pixels: (200, 200) at divisor 2 is pixel (100, 100).
struct DrawCase {
  const char* name;
  uint16_t scale;
  std::function<void(StrokeTextTest&)> draw;
  std::function<void(Reference&)> expect;
  std::pair<int16_t, int16_t> end_point;
};

TEST_P(StrokeTextTest, WhatEachCallDraws) {
  // The first cases mark out when bitmap text is used: size 1 at divisor 1, except for a single
  // character up to 0x20. The comparison is unsigned, so 0xA0 counts as 160; read as a signed byte
  // it would be -96 and go to the strokes. Another divisor or a negative size keeps the strokes.
  const std::vector<DrawCase> cases = {
      {"AB at size 1, divisor 1: bitmap text",
       1,
       [](auto& t) {
         t.stroke({'A', 'B'}, 100, 100, 1);
       },
       [](Reference& r) {
         r.text({'A', 'B'}, 100, 100);
       },
       {100, 100}},
      {"code 0x00 alone at size 1: the stroke triangle",
       1,
       [](auto& t) { t.stroke({0x00}, 100, 100, 1); },
       [](Reference& r) { r.strokes(main_list(0), 100, 100, 1); },
       {100, 100}},
      {"a blank alone comes from the stroke font",
       1,
       [](auto& t) { t.stroke({' '}, 100, 100, 1); },
       [](Reference&) {},
       {100, 100}},
      {"'!' alone is above 0x20: bitmap text",
       1,
       [](auto& t) { t.stroke({'!'}, 100, 100, 1); },
       [](Reference& r) { r.text({'!'}, 100, 100); },
       {100, 100}},
      {"0xA0 alone compares unsigned: bitmap overbar",
       1,
       [](auto& t) { t.stroke({0xA0}, 96, 100, 1); },
       [](Reference& r) { r.text({0xA0}, 96, 100); },
       {96, 100}},
      {"AB at size 1, divisor 2: strokes",
       2,
       [](auto& t) {
         t.stroke({'A', 'B'}, 200, 200, 1);
       },
       [](Reference& r) {
         r.strokes(main_list('A'), 200, 200, 1);
         // B starts 8 world units on, which is 4 pixels at this divisor.
         r.strokes(main_list('B'), 208, 200, 1);
       },
       {200, 200}},
      {"size -1: AB stand in a column 10 apart",
       1,
       [](auto& t) {
         t.stroke({'A', 'B'}, 100, 100, -1);
       },
       [](Reference& r) {
         r.strokes(main_list('A'), 100, 100, 1);
         // A negative size draws at its absolute value. The 8 units that a character advances are
         // taken back and 10 units are added downwards, so x stays at 100 and y goes from 100 to
         // 110.
         r.strokes(main_list('B'), 100, 110, 1);
       },
       {100, 100}},
      {"size -3 with overbars",
       1,
       [](auto& t) {
         t.stroke({0xC1, 0xC2}, 300, 100, -3);
       },
       [](Reference& r) {
         // The top bit of a character asks for the overbar: 0xC1 is A with 0x80 added. The bar
         // lies 8 units above the baseline and is 8 units long, so at size 3 it is at 100 - 24 =
         // 76, from 300 to 324. The second character stands 30 lower, with its bar at 106.
         r.line(300, 76, 324, 76);
         r.strokes(main_list('A'), 300, 100, 3);
         r.line(300, 106, 324, 106);
         r.strokes(main_list('B'), 300, 130, 3);
       },
       {300, 100}},
      {"0xC1 at size 3: A and its overbar 24 up",
       1,
       [](auto& t) { t.stroke({0xC1}, 100, 100, 3); },
       [](Reference& r) {
         r.line(100, 76, 124, 76);
         r.strokes(main_list('A'), 100, 100, 3);
       },
       {100, 100}},
      {"size 4 at divisor 4: one pixel a unit",
       4,
       [](auto& t) {
         t.stroke({'g', 'j', 'p', 'q', 'y'}, 400, 400, 4);
       },
       [](Reference& r) {
         // A cell is 8 * 4 = 32 world units wide, or 8 pixels at divisor 4.
         for (int k = 0; k < 5; ++k) r.strokes(main_list("gjpqy"[k]), 400 + 32 * k, 400, 4);
       },
       {400, 400}},
      {"symbols follow each other from where the pen is left",
       1,
       [](auto& t) {
         t.stroke({0x05, 0x01, 'Z'}, 100, 100, 2);
       },
       [](Reference& r) {
         // The lists of 0x05 and 0x01 end where they begin, so all three characters share the
         // origin (100, 100). Adding a fixed cell width after every code would put Z in the wrong
         // place.
         r.strokes(main_list(0x05), 100, 100, 2);
         r.strokes(main_list(0x01), 100, 100, 2);
         r.strokes(main_list('Z'), 100, 100, 2);
       },
       {100, 100}},
      {"stroke_text_rel moves first and ends there",
       1,
       [](auto& t) {
         t.call("move_to", {50, 60});
         t.stroke_rel({'H', 'I'}, 10, 20, 2);
       },
       [](Reference& r) {
         r.strokes(main_list('H'), 60, 80, 2);
         r.strokes(main_list('I'), 76, 80, 2);
       },
       {60, 80}},
      {"stroke_text_rel at size 1 falls back to text_rel",
       1,
       [](auto& t) {
         t.call("move_to", {50, 60});
         t.stroke_rel({'H', 'I'}, 10, 20, 1);
       },
       [](Reference& r) {
         r.text({'H', 'I'}, 60, 80);
       },
       {60, 80}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    use_scale(c.scale);
    // The fixture keeps its screen from case to case while each Reference starts afresh, so what
    // the last case drew must be cleared before the two are compared. The rectangle is in world
    // units and follows the divisor.
    call("clear_rect", {0, 0, w(1023 * c.scale), w(767 * c.scale)});
    c.draw(*this);
    Reference ref(options, c.scale);
    c.expect(ref);
    EXPECT_EQ(lit_pixels(), lit(ref.s));
    EXPECT_EQ(current_point(), c.end_point);
  }
}

TEST_P(StrokeTextTest, CStringFormsConvertAtAnyDivisor) {
  use_scale(2);
  const hw::FarPtr s = place({'E', 'F', 'G', 'H', 0}, "cstr");
  // The first word is the highest index that may be taken, not a count: 2 takes the characters at
  // 0, 1 and 2.
  call("stroke_text_cstr", {2, s.segment, s.offset, 300, 400, 3});  // max_len 2: EFG
  Reference ref(options, 2);
  ref.strokes(main_list('E'), 300, 400, 3);
  ref.strokes(main_list('F'), 324, 400, 3);
  ref.strokes(main_list('G'), 348, 400, 3);
  EXPECT_EQ(lit_pixels(), lit(ref.s));
  EXPECT_EQ(current_point(), std::make_pair(int16_t{300}, int16_t{400}));
  // The limit of 10 is beyond the string, so the zero byte ends it after H. The start is relative
  // to the (300, 400) left by the call before, which gives (400, 200). The screen is not cleared,
  // and `ref` likewise keeps its first three letters.
  call("stroke_text_cstr_rel", {10, s.segment, s.offset, 100, w(-200), 3});
  ref.strokes(main_list('E'), 400, 200, 3);
  ref.strokes(main_list('F'), 424, 200, 3);
  ref.strokes(main_list('G'), 448, 200, 3);
  ref.strokes(main_list('H'), 472, 200, 3);
  EXPECT_EQ(lit_pixels(), lit(ref.s));
  EXPECT_EQ(current_point(), std::make_pair(int16_t{400}, int16_t{200}));
}

TEST_P(StrokeTextTest, StrokesAreClippedToTheWindow) {
  call("set_window", {100, 100, 140, 140});
  call("set_origin", {10, 20});
  // W starts at x = 90, 10 units left of the window, so its strokes are cut at the left edge.
  stroke({'W', 'M'}, 90, 130, 3);
  Reference ref(options, 1);
  ref.s.call("set_window", {100, 100, 140, 140});
  ref.s.call("set_origin", {10, 20});
  ref.strokes(main_list('W'), 90, 130, 3);
  ref.strokes(main_list('M'), 114, 130, 3);
  EXPECT_EQ(lit_pixels(), lit(ref.s));
  // The comparison above would also pass if both sessions drew outside the window in the same way,
  // so the bounds are checked by number as well: world 100 to 140 with the origin at (10, 20) is
  // columns 10 to 50 and rows 20 to 60.
  for (const auto& [x, y] : lit_pixels()) {
    ASSERT_GE(x, 10);
    ASSERT_LE(x, 50);
    ASSERT_GE(y, 20);
    ASSERT_LE(y, 60);
  }
}

// `armed_after` is the value of the driver's alternate_glyph once the case's calls are done: 1
// while the escape still waits for a character, 0 when it has been used up or dropped.
struct EscapeCase {
  const char* name;
  std::function<void(StrokeTextTest&)> calls;
  std::function<void(Reference&)> expect;
  uint8_t armed_after;
  std::pair<int16_t, int16_t> end_point;
};

TEST_P(StrokeTextTest, TheEscapeArmsTheAlternateSymbolsForOneCharacter) {
  const std::vector<EscapeCase> cases = {
      {"the escape alone draws nothing and leaves the CurrentPoint",
       [](auto& t) {
         t.call("move_to", {1, 2});
         t.escape();
       },
       [](Reference&) {},
       1,
       {1, 2}},
      {"escape, 0x00, 0x00: the large triangle, then the small one",
       [](auto& t) {
         t.escape();
         t.stroke({0x00}, 100, 100, 2);
         t.stroke({0x00}, 300, 100, 2);
       },
       [](Reference& r) {
         r.strokes(alt_list(0), 100, 100, 2);
         r.strokes(main_list(0), 300, 100, 2);
       },
       0,
       {300, 100}},
      {"escape, A 0x00: A consumes it, the triangle is small",
       [](auto& t) {
         t.escape();
         t.stroke({'A', 0x00}, 100, 100, 2);
       },
       [](Reference& r) {
         r.strokes(main_list('A'), 100, 100, 2);
         // The first character of a stroke string uses up the escape even if it has no alternate
         // form, so the 0x00 after it, 16 units on, comes from the main lists.
         r.strokes(main_list(0), 116, 100, 2);
       },
       0,
       {100, 100}},
      {"escape, bitmap text, 0x01: the alternate 0x01",
       [](auto& t) {
         t.escape();
         const hw::FarPtr p = t.counted({'A', 'B'});
         // A direct call to bitmap text leaves the escape armed, unlike stroke_text falling back
         // to bitmap text, which a later case covers.
         t.call("text", {p.segment, p.offset, 20, 30});
         t.stroke({0x01}, 100, 100, 2);
       },
       [](Reference& r) {
         r.text({'A', 'B'}, 20, 30);
         r.strokes(alt_list(1), 100, 100, 2);
       },
       0,
       {100, 100}},
      {"the escape to stroke_text_rel is an empty string: it moves and disarms",
       [](auto& t) {
         t.escape();
         t.call("move_to", {10, 10});
         // These are the same two bytes that arm the symbols through stroke_text. Here they only
         // move the CurrentPoint from 10 to 15 in both directions.
         const hw::FarPtr p = t.place({0x00, 0xFF}, "escape");
         t.call("stroke_text_rel", {p.segment, p.offset, 5, 5, 2});
       },
       [](Reference&) {},
       0,
       {15, 15}},
      {"an empty C string draws nothing, disarms and arms nothing",
       [](auto& t) {
         t.escape();
         const hw::FarPtr p = t.place({0x00, 0xFF}, "cstr");
         t.call("stroke_text_cstr", {10, p.segment, p.offset, 70, 80, 2});
       },
       [](Reference&) {},
       0,
       {70, 80}},
      {"size 0 draws nothing and disarms",
       [](auto& t) {
         t.escape();
         t.stroke({'A', 0x00}, 40, 50, 0);
       },
       [](Reference&) {},
       0,
       {40, 50}},
      {"the fallback to bitmap text disarms",
       [](auto& t) {
         t.escape();
         t.stroke({'A', 'B'}, 20, 30, 1);
         t.stroke({0x00}, 100, 100, 2);
       },
       [](Reference& r) {
         r.text({'A', 'B'}, 20, 30);
         r.strokes(main_list(0), 100, 100, 2);
       },
       0,
       {100, 100}},
      {"a printable character after the escape is the main one",
       [](auto& t) {
         t.escape();
         t.stroke({'A'}, 100, 100, 2);
       },
       [](Reference& r) { r.strokes(main_list('A'), 100, 100, 2); },
       0,
       {100, 100}},
      {"the overbar bit does not hide an alternate code",
       [](auto& t) {
         t.escape();
         t.stroke({0x83}, 100, 100, 2);
       },
       [](Reference& r) {
         // 0x83 is code 3 with the overbar bit. The bar is 8 * 2 = 16 above the baseline and 16
         // long, and the code without that bit picks the alternate list.
         r.line(100, 84, 116, 84);
         r.strokes(alt_list(3), 100, 100, 2);
       },
       0,
       {100, 100}},
      {"alternate codes 0x1B to 0x1F are blanks",
       [](auto& t) {
         t.escape();
         t.stroke({0x1B, 'I'}, 100, 100, 2);
       },
       [](Reference& r) { r.strokes(main_list('I'), 116, 100, 2); },
       0,
       {100, 100}},
  };
  use_scale(1);
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    call("clear_rect", {0, 0, 1023, 767});
    stroke({}, 0, 0, 2);  // an empty stroke loop disarms whatever the case before left
    // Each case must start disarmed, or an `armed_after` of 1 could be left from an earlier case
    // instead of coming from its own calls.
    ASSERT_EQ(armed(), 0);
    c.calls(*this);
    Reference ref(options, 1);
    c.expect(ref);
    EXPECT_EQ(lit_pixels(), lit(ref.s));
    EXPECT_EQ(armed(), c.armed_after);
    EXPECT_EQ(current_point(), c.end_point);
  }
}

// Each movement is its font units times the size, kept to 16 bits, whether
// the size is a power of two or not: strings drawn against their line calls
// at sizes up to and past the 16-bit range, in the screen's window and in a
// window of the whole 16-bit range (whose sums wrap across the screen),
// under OR and XOR, with the chained characters' origins wrapping too.
TEST_P(StrokeTextTest, EverySizeMovesByItsProductKeptTo16Bits) {
  struct SizeCase {
    int size, x, y;
  };
  // Products past 16 bits wrap: at size 16384 a cell of 8 units is 131072, which is 0 in 16 bits,
  // so the characters lie on top of each other. At size 32767 it is 262136, which is -8, so the
  // string runs slowly to the left.
  const SizeCase sizes[] = {{2, 100, 300},    {3, 100, 300},     {4, 40, 700},   {8, 10, 100},
                            {64, 500, 400},   {16384, 500, 400}, {32767, 3, 9},  {-2, 500, 100},
                            {-32768, 500, 400}, {2, 32700, 500}, {4, 1000, 514}};
  const std::vector<uint8_t> chars{'A', 'W', '@', 'g'};
  for (const bool whole_range : {false, true}) {
    // Under XOR a pixel drawn twice goes dark again, so this mode also catches a stroke drawn once
    // too often or a shared end point handled differently, which OR would hide.
    for (const char* mode : {"normal_mode", "xor_mode"}) {
      for (const SizeCase& c : sizes) {
        SCOPED_TRACE(std::string(mode) + (whole_range ? ", whole range" : "") + ", size " +
                     std::to_string(c.size));
        Reference got(options, 1), want(options, 1);
        for (Reference* r : {&got, &want}) {
          r->s.call(mode, {});
          if (whole_range) {
            // With the window's minimum and the origin both at -32768, a world coordinate is its
            // own pixel number, so the positions in the table mean the same in both windows.
            r->s.call("set_window", {w(-32768), w(-32768), 32767, 32767});
            r->s.call("set_origin", {w(-32768), w(-32768)});
          }
        }
        std::vector<uint8_t> b{static_cast<uint8_t>(chars.size())};
        b.insert(b.end(), chars.begin(), chars.end());
        const hw::FarPtr p = got.s.place(b, "string");
        got.s.call("stroke_text", {p.segment, p.offset, w(c.x), w(c.y), w(c.size)});
        // The negation is done as an int and then cut to 16 bits, so size -32768 becomes 32768 and
        // then -32768 again. The column step of 10 * m is then -327680, a multiple of 65536, and
        // the characters do not move down at all.
        const int m = static_cast<int16_t>(c.size < 0 ? -c.size : c.size);
        const int step_x = c.size < 0 ? -8 * m : 0, step_y = c.size < 0 ? 10 * m : 0;
        int x = c.x, y = c.y;
        for (const uint8_t ch : chars) {
          want.strokes(main_list(ch), static_cast<int16_t>(x), static_cast<int16_t>(y), m);
          // The fixed 8 * m holds because all four characters are printable and end at (8, 0). For
          // a negative size step_x cancels it and the column stays at one x.
          x = static_cast<int16_t>(x + 8 * m + step_x);
          y = static_cast<int16_t>(y + step_y);
        }
        EXPECT_EQ(lit(got.s), lit(want.s));
      }
    }
  }
}

// A string whose cells lie inside the window and map onto the screen is drawn
// without the line calls' tests; it must draw what they draw. Strings drawn
// against their line calls, with the whole driver state compared after: the
// box just inside and just outside each edge of the window and of the
// screen, across rows 511 and 512, inside-out windows, divisors 2 and 3,
// sums wrapping 16 bits in the world and in the mapping, sizes that are and
// are not powers of two, a control character, under OR, XOR and highlight.
TEST_P(StrokeTextTest, BoxedStringsDrawWhatTheirLineCallsDraw) {
  struct BoxCase {
    const char* what;
    int xmin, ymin, xmax, ymax, org_x, org_y, scale, x, y, size;
  };
  // With `lo` as both window minimum and origin, world and pixel coordinates are equal. With the
  // origin at 128 instead, x = 32740 gives 32740 + 32768 + 128 = 65636, which is 100 in 16 bits:
  // the string is on the screen although its world coordinates wrap within it.
  constexpr int lo = -32768, hi = 32767;
  // The edge cases are worked out for the four-character string at size 2: 4 * 16 = 64 wide, 14
  // above the baseline and 4 below it for the g. At (100, 114) it fills 100 to 164 by 100 to 118,
  // exactly the first window, and one unit in any direction leaves it. Likewise 959 + 64 = 1023 is
  // the last column, 763 + 4 = 767 the last row, and 525 - 14 = 511. A change to the characters or
  // the size needs new numbers.
  const BoxCase cases[] = {
      {"window edges touched", 100, 100, 164, 118, 10, 20, 1, 100, 114, 2},
      {"left edge past", 100, 100, 164, 118, 10, 20, 1, 99, 114, 2},
      {"top edge past", 100, 100, 164, 118, 10, 20, 1, 100, 113, 2},
      {"right edge past", 100, 100, 164, 118, 10, 20, 1, 101, 114, 2},
      {"bottom edge past", 100, 100, 164, 118, 10, 20, 1, 100, 115, 2},
      {"screen's right column", lo, lo, hi, hi, lo, lo, 1, 959, 300, 2},
      {"screen's right column past", lo, lo, hi, hi, lo, lo, 1, 960, 300, 2},
      {"screen's top row", lo, lo, hi, hi, lo, lo, 1, 500, 14, 2},
      {"screen's top row past", lo, lo, hi, hi, lo, lo, 1, 500, 13, 2},
      {"screen's bottom row", lo, lo, hi, hi, lo, lo, 1, 500, 763, 2},
      {"screen's bottom row past", lo, lo, hi, hi, lo, lo, 1, 500, 764, 2},
      {"from row 511", lo, lo, hi, hi, lo, lo, 1, 300, 525, 2},
      {"from row 512", lo, lo, hi, hi, lo, lo, 1, 300, 526, 2},
      {"across the banks at size 8", 0, 0, 1023, 767, 0, 0, 1, 7, 530, 8},
      {"inside-out window", 400, 400, 100, 100, 0, 0, 1, 200, 200, 2},
      {"inside-out in x", 400, 100, 100, 400, 0, 0, 1, 200, 200, 2},
      {"divisor 2", 0, 0, 2047, 1535, 0, 0, 2, 200, 200, 2},
      {"divisor 3", 0, 0, 3071, 2303, 0, 0, 3, 200, 200, 4},
      {"world x wraps", lo, lo, hi, hi, 128, lo, 1, 32740, 300, 2},
      {"world y wraps", lo, lo, hi, hi, lo, 292, 1, 300, -32760, 2},
      {"world x wraps out of the window", -32740, lo, hi, hi, 156, lo, 1, 32740, 300, 2},
      {"world y wraps out of the window", lo, lo, hi, 32765, lo, 292, 1, 300, -32760, 2},
      {"pixel x wraps", 0, 0, 1023, 767, -1010, 0, 1, 1000, 300, 2},
      {"size 4", 0, 0, 1023, 767, 0, 0, 1, 3, 700, 4},
      {"size 3", 0, 0, 1023, 767, 0, 0, 1, 3, 700, 3},
      {"size 16", 0, 0, 1023, 767, 0, 0, 1, 3, 700, 16},
      {"size -2", 0, 0, 1023, 767, 0, 0, 1, 300, 300, -2},
      {"divisor 4 across the banks", 0, 0, 4095, 3071, 0, 0, 4, 400, 2060, 8},
      {"divisor 4, partly left of the screen", 0, 0, 4095, 3071, -20, 0, 4, 40, 300, 4},
      {"divisor 4, partly below the screen", 0, 0, 4095, 3071, 0, 10, 4, 40, 3060, 4},
      {"divisor 4, past the table's entries", 0, 0, 32767, 32767, -3600, -3700, 4, 20000, 20000, 2},
      {"divisor 2, inside-out window", 2000, 1500, 100, 100, 0, 0, 2, 800, 800, 2},
  };
  const std::vector<uint8_t> word{'A', 'W', '@', 'g'}, control{'A', 0x05, 'g'};
  for (const char* mode : {"normal_mode", "xor_mode", "highlight_mode"}) {
    for (const BoxCase& c : cases) {
      for (const std::vector<uint8_t>* chars : {&word, &control}) {
        SCOPED_TRACE(std::string(mode) + ", " + c.what + (chars == &control ? ", control" : ""));
        // Both sessions start at divisor 1 and then get the case's own window, origin and divisor,
        // in place of the full-screen ones from the constructor.
        Reference got(options, 1), want(options, 1);
        for (Reference* r : {&got, &want}) {
          r->s.call("set_window", {w(c.xmin), w(c.ymin), w(c.xmax), w(c.ymax)});
          r->s.call("set_origin", {w(c.org_x), w(c.org_y)});
          r->s.call("set_scale", {w(c.scale)});
          r->s.call(mode, {});
          r->line(c.xmin, c.ymin + 3, c.xmax, c.ymin + 3);  // something under the text
        }
        std::vector<uint8_t> b{static_cast<uint8_t>(chars->size())};
        b.insert(b.end(), chars->begin(), chars->end());
        const hw::FarPtr p = got.s.place(b, "string");
        got.s.call("stroke_text", {p.segment, p.offset, w(c.x), w(c.y), w(c.size)});
        const int m = static_cast<int16_t>(c.size < 0 ? -c.size : c.size);
        const int step_x = c.size < 0 ? -8 * m : 0, step_y = c.size < 0 ? 10 * m : 0;
        int x = c.x, y = c.y;
        for (const uint8_t ch : *chars) {
          want.strokes(main_list(ch), static_cast<int16_t>(x), static_cast<int16_t>(y), m);
          // The list is walked here because 0x05 ends where it starts, so a fixed advance of 8
          // units would misplace the g after it.
          for (const uint16_t v : list_words(main_list(ch))) {  // the next starts where it ends
            x = static_cast<int16_t>(x + vgw::pen_dx(v) * m);
            y = static_cast<int16_t>(y + vgw::pen_dy(v) * m);
          }
          // The column step goes back a full 8 units whatever the character advanced. At size -2
          // from (300, 300), A returns to x = 300 and 0x05 is drawn at (300, 320), but as 0x05 did
          // not advance, the g stands at (284, 340).
          x = static_cast<int16_t>(x + step_x);
          y = static_cast<int16_t>(y + step_y);
        }
        // The line calls leave the CurrentPoint at the end of the last character and stroke_text
        // leaves it at the start of the string, so it is put back before the states are compared.
        want.s.call("move_to", {w(c.x), w(c.y)});
        expect_same_machine(got.s, want.s);
      }
    }
  }
}

// Boxed strings across the banks, on every card.
class StrokeTextBankTest : public StrokeTextTest {};

// Every printable character, boxed, against its line calls: in pixels at
// divisor 1 and mapped at divisor 3, each string across rows 511 and 512, at
// an odd column, under OR and XOR. Blanks alone draw nothing and load no
// colour, as their line calls load none.
TEST_P(StrokeTextBankTest, EveryPrintableCharacterBoxedDrawsWhatItsLineCallsDraw) {
  std::vector<std::vector<uint8_t>> strings(2);
  // The 96 characters are split at 0x50 because one string of them at size 2 would be 1536 pixels
  // wide. Each half has 48 characters and takes 768, which fits from column 5 at divisor 1.
  for (int c = 0x20; c < 0x80; ++c) strings[c < 0x50 ? 0 : 1].push_back(static_cast<uint8_t>(c));
  strings.push_back({' ', ' ', ' '});
  for (const char* mode : {"normal_mode", "xor_mode"}) {
    for (const int scale : {1, 3}) {
      for (const std::vector<uint8_t>& chars : strings) {
        SCOPED_TRACE(std::string(mode) + ", divisor " + std::to_string(scale) + ", from " +
                     std::to_string(chars[0]));
        Reference got(options, static_cast<uint16_t>(scale)), want(options, static_cast<uint16_t>(scale));
        for (Reference* r : {&got, &want}) {
          r->s.call(mode, {});
          r->s.call("set_colour", {9});  // the registers hold colour 9 until the text loads 14
          // This line makes the driver load colour 9, so the string of blanks can be told apart:
          // its registers must still hold 9 at the end, while a text that loaded 14 without
          // drawing would fail the register comparison.
          r->line(0, 0, 3, 0);
          r->s.call("set_colour", {14});
        }
        // Scaling the start keeps it at pixel column 5 for both divisors.
        const int x = 5 * scale, y = 520 * scale;
        std::vector<uint8_t> b{static_cast<uint8_t>(chars.size())};
        b.insert(b.end(), chars.begin(), chars.end());
        const hw::FarPtr p = got.s.place(b, "string");
        got.s.call("stroke_text", {p.segment, p.offset, w(x), w(y), 2});
        // The step of 16 is 8 units at size 2, in world units, so it does not depend on the
        // divisor.
        for (size_t k = 0; k < chars.size(); ++k)
          want.strokes(main_list(chars[k]), static_cast<int16_t>(x + 16 * static_cast<int>(k)), y, 2);
        want.s.call("move_to", {w(x), w(y)});
        expect_same_machine(got.s, want.s);
      }
    }
  }
}

VGW_ON_BOTH_BACKENDS(StrokeTextTest);
// The bank tests have a suite of their own, though it adds nothing to its base, so that they can
// be given other parameters. The tests of StrokeTextTest are not run again through it.
VGW_ON_EVERY_CARD(StrokeTextBankTest);

}  // namespace
}  // namespace vgwtest
