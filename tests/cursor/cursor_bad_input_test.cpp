// The cursor and the region save with argument values no host should pass:
// whatever they are, nothing is written outside the screen and the two save
// areas, the save areas never run into each other or wrap onto the screen,
// every call leaves the adapter in write mode 0 with OR, and once the cursor
// is hidden and the region restored the screen is exactly as it was. And the
// other way round: no drawing operation reaches the saved bytes.
#include "tests/cursor/cursor_fixture.hpp"

namespace vgwtest {
namespace {

struct Call {
  std::string operation;
  std::vector<uint16_t> words;
};

const int16_t kExtremes[] = {-32768, -32767, -1, 0, 767, 768, 1016, 1017, 1023, 1024, 32767};

std::vector<Call> points(uint16_t show) {
  std::vector<Call> calls;
  for (int16_t x : kExtremes)
    for (int16_t y : kExtremes) calls.push_back({"place_cursor", {show, w(x), w(y)}});
  return calls;
}

std::vector<Call> operator+(std::vector<Call> a, const std::vector<Call>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct BadCase {
  const char* name;
  uint16_t max_scale;
  std::vector<Call> calls;
};

const Call kWholePlane{"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}};

// The arrow: over the whole plane, off the screen, at every divisor.
std::vector<BadCase> arrow_cases() {
  std::vector<BadCase> cases;
  const Call& whole_plane = kWholePlane;
  cases.push_back({"arrow over the whole plane", 1, std::vector<Call>{whole_plane} + points(1) + points(0x0301)});
  cases.push_back({"arrow, show as a word with a zero low byte hides", 1,
                   std::vector<Call>{whole_plane, {"place_cursor", {1, 0, 0}}} + points(0xFF00)});
  for (const auto& [ox, oy] : {std::pair{0x7FFF, 0x7FFF}, {0x8000, 0x8000}, {0x8001, 5}, {5, 0x8001},
                                {w(-5), w(-5)}, {1017, 0}, {0, 767}}) {
    cases.push_back({"arrow, origin off the screen", 1,
                     std::vector<Call>{{"set_window", {0, 0, 1023, 767}}, {"set_origin", {w(ox), w(oy)}}} + points(1)});
  }
  return cases;
}

// The arrow at divisors 2 to 64.
std::vector<BadCase> arrow_divisor_cases() {
  std::vector<BadCase> cases;
  BadCase divisors{"arrow at divisors 2 to 64, beyond the table's span too", 64,
                   {{"set_window", {0, 0, 0x7FFF, 0x7FFF}}}};
  for (uint16_t n = 2; n <= 64; ++n) {
    divisors.calls.push_back({"set_scale", {n}});
    for (int16_t v : {0, 1016, 2047, 16000, 32000, 32767})
      for (int16_t u : {0, 766, 6000, 32767})
        divisors.calls.push_back({"place_cursor", {1, w(v * (v < 2048 ? n : 1)), w(u * (u < 1000 ? n : 1))}});
  }
  cases.push_back(divisors);
  BadCase small_table{"arrow beyond a table of divisor 2", 2,
                      {{"set_scale", {2}}, {"set_window", {0, 0, 0x7FFF, 0x7FFF}}}};
  cases.push_back({small_table.name, 2, small_table.calls + points(1)});
  return cases;
}

// The crosshair at the extremes, and every style.
std::vector<BadCase> crosshair_and_style_cases() {
  std::vector<BadCase> cases;
  const Call& whole_plane = kWholePlane;
  BadCase crosshair{"crosshair sizes at the extremes", 1, {whole_plane}};
  for (int16_t size : {0, 1, -1, 10, 767, 1024, 0x4000, 32767, -32767, -32768}) {
    crosshair.calls.push_back({"set_cursor_style", {1, w(size)}});
    crosshair.calls = crosshair.calls + points(1);
  }
  cases.push_back(crosshair);
  BadCase offset_crosshair{"crosshair, origin far off", 1,
                           {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0x7FF0, 0x8000}},
                            {"set_cursor_style", {1, 0x7FFF}}}};
  cases.push_back({offset_crosshair.name, 1, offset_crosshair.calls + points(1)});
  BadCase styles{"styles 0 to 255, hiding twice", 1, {}};
  for (uint16_t style = 0; style < 256; ++style) {
    styles.calls.push_back({"set_cursor_style", {static_cast<uint16_t>(style | 0xAB00), 10}});
    styles.calls.push_back({"place_cursor", {1, 500, 511}});
    if (style % 3 == 0) styles.calls.push_back({"place_cursor", {0, 0, 0}});
    if (style % 5 == 0) styles.calls.push_back({"set_cursor_style", {w(style), w(-style)}});
  }
  cases.push_back(styles);
  return cases;
}

// Saved regions: none, whole rows about the banks, corners at the extremes.
std::vector<BadCase> region_cases() {
  std::vector<BadCase> cases;
  cases.push_back({"restore with nothing saved", 1, {{"restore_region", {}}, {"restore_region", {}}}});
  cases.push_back({"saves of 254, 255 and 256 full rows", 1,
                   {{"save_region", {0, 0, 1023, 253}},
                    {"save_region", {0, 0, 1023, 254}},
                    {"save_region", {0, 0, 1023, 255}},
                    {"save_region", {0, 514, 1023, 767}},
                    {"save_region", {0, 513, 1023, 767}},
                    {"save_region", {1016, 0, 1023, 767}},
                    {"restore_region", {}},
                    {"restore_region", {}}}});
  BadCase corners{"region corners at the extremes", 1, {}};
  for (int16_t x1 : kExtremes)
    for (int16_t y1 : kExtremes)
      for (int16_t x2 : kExtremes)
        for (int16_t y2 : kExtremes) corners.calls.push_back({"save_region", {w(x1), w(y1), w(x2), w(y2)}});
  cases.push_back(corners);
  return cases;
}

class CursorBadInputTest : public DriverTest {};

vgw::DriverData driver_state(host::Session& s) {
  const std::vector<uint8_t> bytes = s.backend().state_bytes();
  vgw::DriverData d;
  if (bytes.size() == sizeof d) std::memcpy(&d, bytes.data(), sizeof d);
  return d;
}

// Each case's calls leave the screen, the saved arrow and the saved region
// as they were once the cursor is hidden and the region restored.
void expect_nothing_leaves(const host::SessionOptions& options, const std::vector<BadCase>& cases) {
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Session s(options);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"), st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, c.max_scale, st.segment, st.offset});
    machine::Vga& vga = s.machine().vga;
    fill_random(vga, 5);
    const Planes start = vga.planes();
    for (const Call& call : c.calls) {
      const machine::VgaCounters before = vga.counters();
      s.call(host::find_operation(call.operation)->slot, call.words);
      const machine::VgaCounters& after = vga.counters();
      // The crosshair's two arms twice, the arrow's 30 bytes four times, or the
      // region's 32,536 bytes.
      const uint64_t most = call.operation.find("region") != std::string::npos ? 32536 : 2 * (768 + 128);
      ASSERT_LE(after.window_writes - before.window_writes, most) << call.operation;
      ASSERT_LE(after.window_reads - before.window_reads, most) << call.operation;
      ASSERT_EQ(vga.graphics(5), 0) << call.operation << " left write mode 1";
      ASSERT_EQ(vga.graphics(3), 0x10) << call.operation << " left the function other than OR";
      const vgw::DriverData d = driver_state(s);
      if (d.state.cursor_visible && d.state.cursor_style == 0) {
        // A drawn arrow lies on the screen, inside its rows, above row 767.
        const vgw::ArrowSave& a = d.arrow_save;
        const uint32_t column = uint16_t(a.address - (uint16_t(a.top) << 7));
        ASSERT_TRUE(a.top >= 0 && a.rows >= 1 && a.rows <= 15 && a.top + a.rows <= 767 &&
                    (a.width == 1 || a.width == 2) && column + a.width <= 128)
            << call.operation << " " << call.words[1] << "," << call.words[2] << ": top " << a.top
            << ", rows " << a.rows << ", column " << column << ", width " << a.width;
      }
    }
    s.call("place_cursor", {0, 0, 0});
    s.call("restore_region", {});
    EXPECT_EQ(where(first_difference(start, vga.planes(), 0, kCursorArea)), "nowhere");
    EXPECT_EQ(where(first_difference(start, vga.planes(), kCursorArea + 30, kRegionArea)), "nowhere");
    for (const machine::GuardRecord& r : s.machine().guard.records())
      ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
  }
}

TEST_P(CursorBadInputTest, NothingLeavesTheScreenOrTheSaveAreasAndHidingRestoresAll) {
  expect_nothing_leaves(options, arrow_cases());
}

TEST_P(CursorBadInputTest, NoArrowAtAnyDivisorLeavesTheScreenAndHidingRestoresAll) {
  expect_nothing_leaves(options, arrow_divisor_cases());
}

TEST_P(CursorBadInputTest, NoCrosshairOrStyleLeavesTheScreenAndHidingRestoresAll) {
  expect_nothing_leaves(options, crosshair_and_style_cases());
}

TEST_P(CursorBadInputTest, NoSavedRegionLeavesTheScreenAndRestoringRestoresAll) {
  expect_nothing_leaves(options, region_cases());
}

// Draws of every kind with hostile windows, origins and arguments, in each
// raster mode, over a drawn arrow and a saved region.
std::vector<Call> hostile_draws(hw::FarPtr text) {
  const uint16_t S = text.segment, T = text.offset;
  return {
      {"line", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
      {"line", {0, 0, 0x7FFF, 1}},
      {"line", {0, 0, 1, 0x7FFF}},
      {"dashed_line", {0x8000, 0x7FFF, 0x7FFF, 0x8000}},
      {"line_rel", {0x7FFF, 0x7FFF}},
      {"fill_rect", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
      {"invert_rect", {0, 0, 0x7FFF, 0x7FFF}},
      {"clear_rect", {0x8001, 0, 0x7FFF, 20}},
      {"fill_rect", {500, 700, 2000, 900}},
      {"text", {S, T, 0, 767}},
      {"text", {S, T, 1017, 800}},
      {"stroke_text", {S, T, 0, 767, 0x4000}},
      {"stroke_text", {S, T, 100, 760, w(-300)}},
      {"show_banner", {}},
      {"bold_line", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
      {"bold_line_rel", {0x7FFF, 0x7FFF}},
      {"wide_line", {0, 700, 1023, 767, 0x7FFF, 2}},
      {"wide_line", {0x8000, 0, 0x7FFF, 767, 300, 1}},
      {"wide_line_rel", {100, 100, 0x8000, 2}},
      {"pad", {500, 767, 0x7FFF, 0x7FFF, 1}},
      {"pad", {0x7FFF, 0x8000, 300, 2, 0}},
      {"pad_rel", {0, 0, 40, 4000, 1}},
      {"wide_arc", {500, 760, 0, 0, 1023, 767, 0x7FFF, 0x7FFF}},
      {"wide_arc", {0, 767, 10, 0, 0, 10, 500, 0x8000}},
      {"grid_dots", {1}},
      {"grid_dots_offset", {3, 0x7FFF, 0x8000}},
  };
}

// The window and origin set-ups the drawings run under, each in the three
// raster modes: one test for each set-up and mode, so that CTest runs them
// side by side.
const std::vector<std::vector<Call>>& drawing_setups() {
  static const std::vector<std::vector<Call>> setups = {
      {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 700}}},
      {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0x8000, 0x7FFF}}},
      {{"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}, {"set_origin", {0, 0}}},
      {{"set_scale", {2}}, {"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}},
  };
  return setups;
}

constexpr const char* kRasterModes[] = {"normal_mode", "xor_mode", "highlight_mode"};

class CursorSavedAreasTest
    : public ::testing::TestWithParam<std::tuple<host::BackendKind, size_t, const char*>> {};

TEST_P(CursorSavedAreasTest, NoDrawingReachesTheSavedArrowOrRegion) {
  host::SessionOptions options;
  options.backend = std::get<0>(GetParam());
  host::Session s(options);
  const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"), st = s.place(std::vector<uint8_t>(1), "st");
  const hw::FarPtr text = s.place(std::vector<uint8_t>{5, 'W', '#', 0xC1, 'g', 0xFF}, "text");
  s.call("open_display", {seg.segment, seg.offset, 2, st.segment, st.offset});
  machine::Vga& vga = s.machine().vga;
  fill_random(vga, 8);
  const Planes start = vga.planes();
  s.call("set_window", {0, 0, 1023, 767});
  s.call("place_cursor", {1, 1013, 505});         // byte columns 126-127, rows 505-519
  s.call("save_region", {0, 500, 100, 520});      // byte columns 0-12, rows 500-520
  const Planes saved = vga.planes();
  for (const Call& call : drawing_setups().at(std::get<1>(GetParam())))
    s.call(host::find_operation(call.operation)->slot, call.words);
  s.call(std::get<2>(GetParam()), {});
  s.call("set_colour", {13});
  for (const Call& call : hostile_draws(text)) s.call(host::find_operation(call.operation)->slot, call.words);
  // The saved bytes are as they were saved.
  EXPECT_EQ(where(first_difference(saved, vga.planes(), kScreenEnd, machine::kPlaneBytes)), "nowhere");
  s.call("normal_mode", {});
  s.call("set_scale", {1});
  s.call("set_window", {0, 0, 1023, 767});
  s.call("set_origin", {0, 0});
  s.call("clear_rect", {0, 0, 1023, 767});
  s.call("restore_region", {});
  s.call("place_cursor", {0, 0, 0});
  // The screen is clear but for the region and the bytes under the arrow, both
  // exactly as they were before the arrow was drawn.
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < kScreenEnd; ++a) {
      const uint32_t y = a / 128, b = a % 128;
      const bool region = y >= 500 && y <= 520 && b <= 12;
      const bool arrow = y >= 505 && y <= 519 && b >= 126;
      ASSERT_EQ(vga.planes()[p][a], region || arrow ? start[p][a] : 0) << "row " << y << " byte " << b;
    }
  for (const machine::GuardRecord& r : s.machine().guard.records())
    ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
}

VGW_ON_BOTH_BACKENDS(CursorBadInputTest);
INSTANTIATE_TEST_SUITE_P(Backends, CursorSavedAreasTest,
                         ::testing::Combine(::testing::Values(host::BackendKind::native, host::BackendKind::emulated),
                                            ::testing::Range(size_t{0}, drawing_setups().size()),
                                            ::testing::ValuesIn(kRasterModes)),
                         [](const ::testing::TestParamInfo<CursorSavedAreasTest::ParamType>& info) {
                           return std::string(host::backend_name(std::get<0>(info.param))) + "_setup" +
                                  std::to_string(std::get<1>(info.param)) + "_" + std::get<2>(info.param);
                         });

}  // namespace
}  // namespace vgwtest
