// open_display's choice of adapter path: ATI's mode 0x55 where the ROM carries
// ATI's signature, VESA mode 0x104 where the VESA BIOS offers it in a form the
// driver can draw through, mode 0x55 otherwise, whatever a flawed VESA BIOS
// answers.
#include <algorithm>

#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

using machine::VesaFlaw;

class AdapterChoiceTest : public DriverTest {
 protected:
  // The BIOS calls' functions (and AL), in order.
  std::vector<uint16_t> bios_calls() {
    std::vector<uint16_t> out;
    for (const machine::BiosCall& c : bios_log()) out.push_back(static_cast<uint16_t>(c.function << 8 | c.al));
    return out;
  }
  bool drew_across_the_banks() {
    full_screen_window();
    call("set_colour", {13});
    call("line", {3, 505, 3, 520});
    for (int y = 505; y <= 520; ++y)
      if (pixel(3, y) != 13) return false;
    return lit_pixels().size() == 16;
  }
};

TEST_P(AdapterChoiceTest, TheAtiCardTakesMode55AndAsksNoVesaBios) {
  EXPECT_EQ(open_display(1), 0);
  EXPECT_EQ(bios_calls(), (std::vector<uint16_t>{0x0F00, 0x0055}));
  EXPECT_EQ(state().adapter.path, vgw::kAtiBanks);
  EXPECT_EQ(state().vesa.step, 0);
  EXPECT_TRUE(drew_across_the_banks());
}

TEST_P(AdapterChoiceTest, AGoodVesaBiosGivesMode104AndItsWindows) {
  struct Case {
    uint16_t granularity;
    uint8_t windows;
  };
  for (const Case c : {Case{64, 1}, Case{16, 1}, Case{4, 1}, Case{1, 1}, Case{64, 2}, Case{4, 2}}) {
    SCOPED_TRACE(testing::Message() << c.granularity << " KB, " << int(c.windows) << " windows");
    options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa, c.granularity, c.windows};
    reset_session();
    EXPECT_EQ(open_display(1), 0);
    EXPECT_EQ(bios_calls(), (std::vector<uint16_t>{0x0F00, 0x4F00, 0x4F01, 0x4F02}));
    EXPECT_EQ(bios_log()[2].cx, 0x0104);
    EXPECT_EQ(bios_log()[3].bx, 0x8104);  // memory kept: the driver clears it
    const vgw::DriverData d = state();
    EXPECT_EQ(d.adapter.path, vgw::kVesaBanks);
    EXPECT_EQ(d.vesa.step, 64 / c.granularity);
    EXPECT_EQ(d.vesa.read_window, 0);
    EXPECT_EQ(d.vesa.write_window, c.windows == 2 ? 1 : 0);
    EXPECT_EQ(d.vesa.function.segment, 0xC000);
    EXPECT_EQ(d.vesa.function.offset, machine::Bios::kWindowFunctionOffset);
    EXPECT_TRUE(drew_across_the_banks());
    EXPECT_EQ(machine().vga.counters().bank_register_writes, 0u);
  }
}

// Without a far window function the banks move through INT 10h 4F05h.
TEST_P(AdapterChoiceTest, WithoutAWindowFunctionBanksMoveThrough4F05) {
  options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa, 16, 1, VesaFlaw::no_window_function};
  EXPECT_EQ(open_display(1), 0);
  EXPECT_EQ(state().adapter.path, vgw::kVesaBanks);
  EXPECT_EQ(state().vesa.function.segment, 0);
  machine().bios.clear_log();
  EXPECT_TRUE(drew_across_the_banks());
  const auto& log = bios_log();
  ASSERT_FALSE(log.empty());
  for (const machine::BiosCall& c : log) EXPECT_EQ(c.function << 8 | c.al, 0x4F05);
  EXPECT_EQ(log.back().bx, 0);   // window A
  EXPECT_EQ(log.back().dh << 8 | log.back().dl, 4);  // bank 1: 64 KB / 16 KB
}

// Each flaw alone sends the driver to mode 0x55: no 4F02h is asked, or its
// failure is not taken for success; nothing divides by zero, no far call goes
// through an unset pointer, and nothing lands outside video memory.
TEST_P(AdapterChoiceTest, AnyBadVesaAnswerTakesMode55) {
  struct Case {
    const char* what;
    machine::AdapterConfig adapter;
  };
  using machine::AdapterKind;
  const Case cases[] = {
      {"no VESA BIOS", {AdapterKind::vesa, 64, 1, VesaFlaw::no_vbe}},
      {"signature", {AdapterKind::vesa, 64, 1, VesaFlaw::bad_signature}},
      {"VBE 1.1", {AdapterKind::vesa, 64, 1, VesaFlaw::old_version}},
      {"no 0x104 in the list", {AdapterKind::vesa, 64, 1, VesaFlaw::no_mode_104}},
      {"4F01h fails", {AdapterKind::vesa, 64, 1, VesaFlaw::mode_info_fails}},
      {"not supported", {AdapterKind::vesa, 64, 1, VesaFlaw::mode_unsupported}},
      {"160 bytes a row", {AdapterKind::vesa, 64, 1, VesaFlaw::wrong_geometry}},
      {"windows at B000", {AdapterKind::vesa, 64, 2, VesaFlaw::window_elsewhere}},
      {"no readable window", {AdapterKind::vesa, 64, 1, VesaFlaw::no_readable_window}},
      {"no writable window", {AdapterKind::vesa, 64, 1, VesaFlaw::no_writable_window}},
      {"4F02h fails", {AdapterKind::vesa, 64, 1, VesaFlaw::set_mode_fails}},
      {"granularity 0", {AdapterKind::vesa, 0, 1}},
      {"granularity 3", {AdapterKind::vesa, 3, 1}},
      {"granularity 128", {AdapterKind::vesa, 128, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.adapter = c.adapter;
    reset_session();
    EXPECT_EQ(open_display(1), 0);
    const std::vector<uint16_t> calls = bios_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), 0x0055) << "mode 0x55 last";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 0x4F02), c.adapter.flaw == VesaFlaw::set_mode_fails ? 1 : 0);
    EXPECT_EQ(state().adapter.path, vgw::kAtiBanks);
    EXPECT_EQ(state().vesa.step, 0);
    // Drawing goes on without a window function or a VESA call.
    full_screen_window();
    call("fill_rect", {0, 500, 100, 520});
    call("place_cursor", {1, 50, 505});
    EXPECT_EQ(machine().vga.counters().window_moves, 0u);
    call("close_display");
    EXPECT_EQ(machine().bios.mode(), 3);
  }
}

// A ScaleTable refused (so that alloc_buffers asks no ScratchBuffer), the
// ScratchBuffer granted: the VESA BIOS's blocks have their room, and the
// display opens as on the ATI card, without a table.
TEST_P(AdapterChoiceTest, ARefusedTableStillLeavesRoomForTheVesaBlocks) {
  options.free_paragraphs = 2000;
  const uint8_t ati_status = open_display(31);
  EXPECT_EQ(state().adapter.path, vgw::kAtiBanks);
  options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa, 16, 1};
  reset_session();
  EXPECT_EQ(open_display(31), ati_status);
  const vgw::DriverData d = state();
  EXPECT_EQ(d.adapter.path, vgw::kVesaBanks);
  EXPECT_NE(d.state.scratch.segment, 0);
  EXPECT_EQ(d.state.scale_table_seg, 0);
  EXPECT_TRUE(drew_across_the_banks());
}

// No ScratchBuffer, no room for the VESA BIOS's blocks: mode 0x55, status 8.
TEST_P(AdapterChoiceTest, WithoutAScratchBufferNoVesaBiosIsAsked) {
  options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa};
  options.free_paragraphs = 300;
  EXPECT_EQ(open_display(1), 8);
  EXPECT_EQ(bios_calls(), (std::vector<uint16_t>{0x0F00, 0x0055}));
  EXPECT_EQ(state().adapter.path, vgw::kAtiBanks);
}

// Closing and opening again chooses again: the VESA path both times, and
// the host's mode comes back in between.
TEST_P(AdapterChoiceTest, EachOpenChoosesAgain) {
  options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa, 16, 2};
  EXPECT_EQ(open_display(1), 0);
  call("close_display");
  EXPECT_EQ(machine().bios.mode(), 3);
  EXPECT_EQ(open_display(1), 0);
  EXPECT_EQ(machine().bios.vbe_mode(), 0x104);
  EXPECT_EQ(state().adapter.path, vgw::kVesaBanks);
  EXPECT_TRUE(drew_across_the_banks());
}

VGW_ON_BOTH_BACKENDS(AdapterChoiceTest);

}  // namespace
}  // namespace vgwtest
