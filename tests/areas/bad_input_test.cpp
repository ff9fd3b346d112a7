// Argument values no host should pass: whatever they are, nothing is written
// outside the visible frame, the driver's blocks or the host's buffers, no read
// leaves the ScaleTable's block, and every call returns.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

class BadInputTest : public DriverTest {};

// One scenario: `setup` runs once on a newly opened display, then each entry of `draws` runs
// twice, in normal and in XOR mode.
struct BadCase {
  const char* name;
  uint16_t max_scale;
  std::vector<WordCall> setup;
  std::vector<WordCall> draws;
};

// Coordinates are 16-bit words, so 0x8000 is -32768 and 0x7FFF is 32767. Between them the extent
// is 65535, which wraps to -1 in a signed word; 0xC000 to 0x3FFF spans 32767, the largest that
// still fits.
const std::vector<WordCall> kDraws = {
    {"line", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
    {"line", {0x7FFF, 0x8000, 0x8000, 0x7FFF}},
    {"line", {0, 0, 0x7FFF, 1}},
    {"line", {0, 0, 1, 0x7FFF}},
    {"line", {0xC000, 0, 0x3FFF, 0}},
    {"dashed_line", {0x8000, 0x7FFF, 0x7FFF, 0x8000}},
    {"dashed_line", {0, 0, 0x7FFF, 0x7FFE}},
    {"line_rel", {0x7FFF, 0x7FFF}},
    {"fill_rect", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
    {"invert_rect", {0, 0, 0x7FFF, 0x7FFF}},
    {"clear_rect", {0x8001, 0, 0x7FFF, 20}},
    {"fill_rect", {500, 700, 2000, 900}},
};

TEST_P(BadInputTest, NothingLeavesTheFrameOrTheBlocks) {
  // Order matters within a setup: in the restored divisor case the state is saved before the
  // buffers are freed, so the restore brings divisor 4 back with no table behind it.
  const BadCase cases[] = {
      {"origin maps below the screen", 2, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 700}}}, kDraws},
      {"origin far off", 2, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0x8000, 0x7FFF}}}, kDraws},
      {"window inverted", 2, {{"set_window", {500, 500, 0, 0}}}, kDraws},
      {"window the whole plane", 2, {{"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}}, kDraws},
      {"window wider than the table", 2,
       {{"set_scale", {2}}, {"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}}, kDraws},
      {"divisor 0 and beyond the table", 2,
       {{"set_scale", {0}}, {"set_scale", {9}}, {"set_scale", {0xFFFF}}, {"set_window", {0, 0, 30000, 30000}}},
       kDraws},
      {"set_scale without a table", 1, {{"set_scale", {7}}, {"set_window", {0, 0, 30000, 30000}}}, kDraws},
      {"restored divisor after the table is freed", 4,
       {{"set_scale", {4}}, {"save_state", {}}, {"free_buffers", {}}, {"restore_state", {}},
        {"set_window", {0, 0, 0x7FFF, 0x7FFF}}},
       kDraws},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case keeps driver state, video memory and guard records from carrying
    // over.
    host::Session s(options);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"), st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, c.max_scale, st.segment, st.offset});
    machine::Vga& vga = s.machine().vga;
    // The 768 displayed rows of 128 bytes end at 0x18000, so the rest of each plane is off-screen.
    // The pattern goes in after open_display and before the setup calls, which are therefore
    // checked too; plane 2 holds 9 at 0x18001.
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a) vga.set_plane_byte(p, a, static_cast<uint8_t>(a * 7 + p));
    for (const WordCall& b : c.setup) {
      s.call(host::find_operation(b.operation)->slot, b.words);
    }
    for (const WordCall& b : c.draws) {
      for (uint16_t colour_mode : {0, 1}) {
        s.call(colour_mode ? "xor_mode" : "normal_mode", {});
        s.call(host::find_operation(b.operation)->slot, b.words);
      }
    }
    // A mismatch ends the whole test, skipping later cases, whereas guard records below are all
    // reported.
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        ASSERT_EQ(vga.plane_byte(p, a), static_cast<uint8_t>(a * 7 + p)) << "plane " << p << " at " << a;
    for (const machine::GuardRecord& r : s.machine().guard.records())
      ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
  }
}

VGW_ON_BOTH_BACKENDS(BadInputTest);

}  // namespace
}  // namespace vgwtest
