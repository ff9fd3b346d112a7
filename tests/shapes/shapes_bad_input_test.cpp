// Bands, pads, arcs and bold lines with argument values no host should pass:
// whatever they are,
// nothing is written outside the visible frame and the ScratchBuffer's first
// area, no read leaves the ScaleTable's block, no division faults and every
// call returns.
#include "tests/shapes/shapes_test.hpp"

namespace vgwtest {
namespace {

class ShapesBadInputTest : public DriverTest {};

constexpr int kMin = -32768, kMax = 32767;

struct BadCase {
  const char* name;
  uint16_t max_scale;
  Script setup;
};

// Every style and filling across the window's and the screen's edges, with
// half sizes that compare as unsigned. `extremes` adds coordinates and widths
// at the 16-bit limits: those walk edges 65,535 units long or run their loops
// some ten thousand times, so they are played only in the first two cases
// (the second, at divisor 64, takes the scan fills and the disc), to keep the
// emulated run short.
enum Extremes { kNone, kScanFills, kAll };

Script shape_draws(Extremes extremes) {
  Script d;
  for (int style : {0, 1, 2}) {
    d.push_back({"wide_line", {-100, -100, 1200, 900, 41, style}});
    d.push_back({"wide_line", {50, 700, 900, 1300, 61, style}});
    d.push_back({"wide_line", {-200, 600, 600, -200, 25, style}});
    d.push_back({"wide_line", {1000, 760, 1000, 760, 101, style}});
    d.push_back({"wide_line", {500, 300, 3, 6, 25, style}});
    d.push_back({"wide_line", {-30000, -30000, 30000, 30000, 3, style}});
    d.push_back({"wide_line_rel", {-2000, 900, 15, style}});
  }
  for (int filled : {0, 1}) {
    d.push_back({"pad", {0, 0, -1, -1, filled}});
    d.push_back({"pad", {kMax, kMin, kMax, 1, filled}});
    d.push_back({"pad", {500, 400, kMin, 5, filled}});
    d.push_back({"pad", {500, 400, 5, kMin, filled}});
    d.push_back({"pad", {kMin, kMax, 3, 3, filled}});
    d.push_back({"pad", {1000, 760, 50, 50, filled}});
    d.push_back({"pad", {500, 400, 300, 300, filled}});
    d.push_back({"pad_rel", {-300, 200, 100, 100, filled}});
  }
  // Arcs: radii, widths and distances near the 16-bit limits and negative,
  // end points on the centre and on the vertical line through it in every
  // order, end directions whose squares sum to 2^31.
  const std::vector<std::vector<int>> arcs = {
      {500, 400, 600, 400, 500, 300, 30000, 21},      {500, 400, 600, 400, 500, 300, kMax, 1},
      {500, 400, 600, 400, 500, 300, 200, -101},      {500, 400, 600, 400, 500, 300, 100, kMax},
      {500, 400, 600, 400, 500, 300, -5, 40},         {500, 400, 600, 400, 500, 300, 20000, kMin},
      {0, 0, kMin, kMin, kMin, kMin, 100, 9},         {0, 0, kMax, kMax, kMin, kMin, 300, 9},
      {500, 400, 500, 400, 500, 400, 50, 9},          {500, 400, 500, 390, 500, 410, 50, 9},
      {500, 400, 500, 410, 500, 390, 50, 9},          {500, 400, 500, 390, 500, 380, 50, 9},
      {500, 400, 500, 400, 500, 380, 50, 9},          {500, 400, 500, 380, 500, 400, 50, 9},
      {kMax, kMax, kMin, kMin, kMax, kMin, 1000, 99}, {kMin, 300, kMax, 300, kMax, 301, 32000, 700},
      {100, 100, 100, kMin, 100, kMax, 32000, 701},
  };
  for (const auto& a : arcs) d.push_back({"wide_arc", a});
  // Bold lines at the 16-bit limits, where the copies' offsets wrap.
  for (const std::vector<int>& b : std::vector<std::vector<int>>{{kMax, kMax, kMin, kMin},
                                                                 {kMax, 0, kMax, 100},
                                                                 {0, kMin, 100, kMin},
                                                                 {kMax, kMax, kMax, kMax},
                                                                 {kMin, 5, kMax, -5},
                                                                 {kMin, kMin, kMax, kMax}}) {
    d.push_back({"bold_line", b});
  }
  d.push_back({"bold_line_rel", {kMax, kMax}});
  d.push_back({"bold_line_rel", {kMin, 1}});
  if (extremes == kNone) return d;
  const Script scan_fills = {{"wide_line", {0, 0, kMax, 1, kMax, 1}},
                             {"wide_line", {kMin, 5, kMax, -5, 1001, 1}},
                             {"wide_line", {3, kMin, -3, kMax, -5000, 1}},
                             {"pad", {0, 0, kMax, kMax, 1}}};
  d.insert(d.end(), scan_fills.begin(), scan_fills.end());
  if (extremes == kScanFills) return d;
  for (int width : {kMax, -1, kMin, -5000}) {
    d.push_back({"wide_line", {kMin, kMin, kMax, kMax, width, 0}});
    d.push_back({"wide_line", {kMax, kMin, kMin, kMax, width, 0}});
  }
  d.push_back({"wide_line", {kMin, kMin, kMax, kMax, kMax, 1}});
  d.push_back({"wide_line", {kMax, kMin, kMin, kMax, -5000, 1}});
  d.push_back({"wide_line", {0, 0, kMax, 1, kMax, 0}});
  d.push_back({"wide_line", {3, kMin, -3, kMax, -5000, 0}});
  d.push_back({"wide_line_rel", {kMax, kMax, kMax, 0}});
  d.push_back({"wide_line", {100, 100, 100, 100, kMax, 2}});
  d.push_back({"pad", {500, 400, 30000, 29999, 0}});
  return d;
}

TEST_P(ShapesBadInputTest, NothingLeavesTheFrameOrTheScratchArea) {
  const BadCase cases[] = {
      {"whole screen", 4, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 0}}}},
      {"divisor 64",
       64,
       {{"set_scale", {64}}, {"set_window", {kMin, kMin, kMax, kMax}}, {"set_origin", {300, 200}}}},
      {"negative origin", 4, {{"set_window", {0, 0, 1023, 5000}}, {"set_origin", {-700, -3000}}}},
      {"origin below the screen", 4, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 700}}}},
      {"origin far off", 4, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {kMin, kMax}}}},
      {"window far off", 4, {{"set_window", {30000, 30000, kMax, kMax}}}},
      {"window inverted", 4, {{"set_window", {500, 500, 0, 0}}}},
      {"window the whole plane", 4, {{"set_window", {kMin, kMin, kMax, kMax}}}},
      {"no ScratchBuffer", 4, {{"free_buffers", {}}, {"set_window", {0, 0, 1023, 767}}}},
      {"divisor 2",
       4,
       {{"set_scale", {2}},
        {"set_window", {kMin, kMin, kMax, kMax}},
        {"set_origin", {-100, -200}}}},
      {"divisor 3, beyond the table",
       4,
       {{"set_scale", {3}}, {"set_window", {-20000, -20000, 20000, 20000}}}},
      {"divisor 37, origin off",
       64,
       {{"set_scale", {37}}, {"set_window", {0, 0, kMax, kMax}}, {"set_origin", {kMax, kMin}}}},
      {"restored divisor, no table",
       4,
       {{"set_scale", {4}},
        {"save_state", {}},
        {"free_buffers", {}},
        {"restore_state", {}},
        {"set_window", {0, 0, kMax, kMax}}}},
  };
  int case_number = 0;
  for (const BadCase& c : cases) {
    const Script draws = shape_draws(case_number == 0   ? kAll
                                     : case_number == 1 ? kScanFills
                                                        : kNone);
    ++case_number;
    SCOPED_TRACE(c.name);
    host::Session s(options);
    const hw::FarPtr seg = s.place_zero(2, "seg"), st = s.place_zero(1, "st");
    s.call("open_display", {seg.segment, seg.offset, c.max_scale, st.segment, st.offset});
    const uint32_t second_area = machine::linear(s.read_word(seg), 0x2000);
    machine::Vga& vga = s.machine().vga;
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        vga.set_plane_byte(p, a, static_cast<uint8_t>(a * 7 + p));
    for (uint32_t a = 0; a < 0x2000; ++a)
      s.machine().memory.write8(second_area + a, static_cast<uint8_t>(a * 5));
    play(s, c.setup);
    for (size_t i = 0; i < draws.size(); ++i) {
      SCOPED_TRACE(draws[i].operation);
      play(s, {{i % 2 ? "xor_mode" : "normal_mode", {}}, draws[i]});
    }
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        ASSERT_EQ(vga.plane_byte(p, a), static_cast<uint8_t>(a * 7 + p))
            << "plane " << p << " at " << a;
    for (uint32_t a = 0; a < 0x2000; ++a)
      ASSERT_EQ(s.machine().memory.read8(second_area + a), static_cast<uint8_t>(a * 5))
          << "second area " << a;
    for (const machine::GuardRecord& r : s.machine().guard.records())
      ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
  }
}

VGW_ON_BOTH_BACKENDS(ShapesBadInputTest);

}  // namespace
}  // namespace vgwtest
