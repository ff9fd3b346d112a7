// Text with argument values no host should pass: whatever they are, nothing
// is written outside the visible frame (the off-screen area from bank 1
// offset 0x8000 on keeps every byte), no host string is read beyond its 256
// bytes, and every call returns.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

// Strings that run to the end of their segment, in memory the tests hand to
// the driver byte by byte: the guard of the native build records any read of
// a byte it was not handed.
constexpr uint16_t kStringSegment = 0x3000;
constexpr uint16_t kCountedAt = 0xFF80;  // 255 characters: 127 before the wrap, 128 after
constexpr uint16_t kCStringAt = 0xFFF0;  // 255 characters and no terminator

void hand_over(host::Session& s, uint16_t offset, const std::vector<uint8_t>& bytes,
               const std::string& label, uint16_t segment = kStringSegment) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t linear = machine::linear(segment, static_cast<uint16_t>(offset + i));
    s.machine().memory.write8(linear, bytes[i]);
    s.machine().guard.own(linear, linear + 1, label);
  }
}

void place_wrapping_strings(host::Session& s) {
  std::vector<uint8_t> counted{255};
  for (int k = 0; k < 255; ++k) counted.push_back(static_cast<uint8_t>("AW\xC1\x7F\xD7g "[k % 7]));
  hand_over(s, kCountedAt, counted, "counted string");
  hand_over(s, kCStringAt, std::vector<uint8_t>(255, 0xCD), "zero-terminated string");
}

struct BadCase {
  const char* name;
  std::vector<WordCall> setup;
};

// `overbars`: four characters with overbars; `shapes`: a few characters whose
// strokes run in every direction, for the sizes that overflow coordinates.
std::vector<WordCall> text_draws(hw::FarPtr overbars, hw::FarPtr shapes) {
  const uint16_t S = kStringSegment, C = kCountedAt, Z = kCStringAt;
  const uint16_t os = overbars.segment, oo = overbars.offset;
  const uint16_t ss = shapes.segment, so = shapes.offset;
  std::vector<WordCall> d = {
      {"show_banner", {}},
      {"text", {S, C, 0, 767}},
      {"text", {S, C, w(-2000), 100}},
      {"text", {S, C, 0x7FFF, 0x7FFF}},
      {"text", {S, C, 0x8000, 0x8000}},
      {"text", {S, C, 0x7FF0, 300}},
      {"text", {S, C, 3, 7}},
      {"text_rel", {S, C, 0x7FFF, 0x7FFF}},
      // Overbars on the top rows, byte-aligned and not: their rows lie above row 0.
      {"text", {os, oo, 0, 7}},
      {"text", {os, oo, 1, 7}},
      {"text", {os, oo, 8, 8}},
      {"text", {os, oo, 9, 9}},
      {"text", {os, oo, 1017, 767}},
      {"text", {os, oo, 1020, 515}},
      {"text_cstr", {w(-1), S, Z, 0, 100}},
      {"text_cstr", {0x7FFF, S, Z, w(-1000), 100}},
      {"text_cstr", {0x8000, S, Z, 0, 100}},
      {"text_cstr", {0xFFFF, S, Z, 0, 100}},
      {"text_cstr_rel", {300, S, Z, 0, 0}},
      {"stroke_text", {ss, so, 100, 100, 0x7FFF}},
      {"stroke_text", {ss, so, 100, 100, 0x8000}},
      {"stroke_text", {ss, so, 0x7FFF, 0x7FFF, 0x4000}},
      {"stroke_text", {ss, so, 0x8000, 0, w(-300)}},
      {"stroke_text", {ss, so, 1000, 700, 0x0FFF}},
      {"stroke_text_rel", {ss, so, 0x7FFF, 0x7FFF, 0x1234}},
      {"stroke_text", {S, C, 500, 400, 1}},
      {"stroke_text", {S, C, 0, 760, 2}},
      {"stroke_text_cstr", {0x7FFF, S, Z, 1000, 0, w(-1)}},
      {"stroke_text_cstr", {w(-5), S, Z, 200, 200, 2}},
      {"stroke_text_cstr_rel", {0xFFFF, S, Z, 0x4000, 0x4000, w(-0x4000)}},
  };
  return d;
}

class TextBadInputTest : public DriverTest {};

TEST_P(TextBadInputTest, NothingLeavesTheFrameAndNoStringIsOverread) {
  const BadCase cases[] = {
      {"the whole screen", {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 0}}}},
      {"origin maps below the screen",
       {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 700}}}},
      {"origin maps right of the screen",
       {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {1020, 0}}}},
      {"origin above and left",
       {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {w(-5), w(-3)}}}},
      {"origin far off", {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0x8000, 0x7FFF}}}},
      {"rows straddling row 767", {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {3, 4}}}},
      {"window the whole plane",
       {{"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}, {"set_origin", {0, 0}}}},
      {"window inverted", {{"set_window", {500, 500, 0, 0}}}},
      {"divisor 2, window the whole plane",
       {{"set_scale", {2}},
        {"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
        {"set_origin", {0, 0}}}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Session s(options);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"),
                     st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, 2, st.segment, st.offset});
    place_wrapping_strings(s);
    const hw::FarPtr overbars =
        s.place(std::vector<uint8_t>{4, 0xC1, 0xDF, 0x80, 0xFF}, "overbars");
    const hw::FarPtr shapes = s.place(std::vector<uint8_t>{4, 0xC1, 0x05, 'W', 0x7F}, "shapes");
    machine::Vga& vga = s.machine().vga;
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        vga.set_plane_byte(p, a, static_cast<uint8_t>(a * 7 + p));
    for (const WordCall& b : c.setup) s.call(host::find_operation(b.operation)->slot, b.words);
    bool xor_mode = false;  // every other call in XOR mode
    for (const WordCall& b : text_draws(overbars, shapes)) {
      SCOPED_TRACE(b.operation);
      s.call((xor_mode = !xor_mode) ? "xor_mode" : "normal_mode", {});
      s.call(host::find_operation(b.operation)->slot, b.words);
    }
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        ASSERT_EQ(vga.plane_byte(p, a), static_cast<uint8_t>(a * 7 + p))
            << "plane " << p << " at " << a;
    for (const machine::GuardRecord& r : s.machine().guard.records())
      ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
  }
}

TEST_P(TextBadInputTest, StringsWrapWithinTheirSegment) {
  ASSERT_EQ(open_display(1), 0);
  full_screen_window();
  hand_over(session(), 0xFFFE, {3, 'A'}, "counted, before the wrap");
  hand_over(session(), 0x0000, {'B', 'C'}, "counted, after the wrap");
  call("text", {kStringSegment, 0xFFFE, 16, 100});
  const std::vector<std::pair<int, int>> abc = lit_pixels();
  call("clear_rect", {0, 0, 1023, 767});
  hand_over(session(), 0x1000, {3, 'A', 'B', 'C'}, "counted, in one piece");
  call("text", {kStringSegment, 0x1000, 16, 100});
  EXPECT_EQ(lit_pixels(), abc);
  call("clear_rect", {0, 0, 1023, 767});
  hand_over(session(), 0x0002, {0}, "terminator after the wrap");
  call("text_cstr", {10, kStringSegment, 0xFFFF, 16, 100});
  EXPECT_EQ(lit_pixels(), abc);
  // The escape string with its 0xFF behind the wrap.
  constexpr uint16_t kEscapeSegment = 0x4100;
  hand_over(session(), 0xFFFF, {0}, "escape length", kEscapeSegment);
  hand_over(session(), 0x0000, {0xFF}, "escape mark", kEscapeSegment);
  call("stroke_text", {kEscapeSegment, 0xFFFF, 0, 0, 2});
  EXPECT_EQ(state().state.alternate_glyph, 1);
}

VGW_ON_BOTH_BACKENDS(TextBadInputTest);

}  // namespace
}  // namespace vgwtest
