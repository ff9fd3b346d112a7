// Screen read-back: bands of whole rows as one bit a pixel in the
// ScratchBuffer, the descriptor the host reads, and the adapter state left.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

class ReadBackTest : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(1), 0);
    full_screen_window();
    descriptor = place_words({0xEEEE, 0xEEEE, 0xEEEE}, "descriptor");
  }
  host::CallResult read_rows(int start, int count) {
    return call("read_rows", {static_cast<uint16_t>(start), static_cast<uint16_t>(count),
                              descriptor.segment, descriptor.offset});
  }
  std::vector<uint8_t> bitmap(size_t bytes) {
    return session().read(hw::FarPtr{0, state().state.scratch.segment}, bytes);
  }
  // The bitmap row that screen row y should read back as.
  std::vector<uint8_t> expected_row(int y) {
    std::vector<uint8_t> row(128, 0);
    for (int x = 0; x < 1024; ++x)
      if (pixel(x, y) != 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    return row;
  }
  void fill_scratch(uint8_t value) {
    const uint16_t seg = state().state.scratch.segment;
    for (uint32_t k = 0; k < 0x4000; ++k)
      machine().memory.write8(machine::linear(seg, static_cast<uint16_t>(k)), value);
  }
  hw::FarPtr descriptor{0, 0};
};

TEST_P(ReadBackTest, TheDescriptorNamesTheBufferAndItsRowLength) {
  read_rows(0, 1);
  EXPECT_EQ(read_word(descriptor), 0);
  EXPECT_EQ(read_word(hw::FarPtr{uint16_t(descriptor.offset + 2), descriptor.segment}),
            state().state.scratch.segment);
  EXPECT_EQ(read_word(hw::FarPtr{uint16_t(descriptor.offset + 4), descriptor.segment}), 128);
}

TEST_P(ReadBackTest, EveryColourButZeroReadsAsASetBit) {
  fill_scratch(0xA5);
  for (int c = 0; c < 16; ++c) machine().vga.set_pixel(8 * c + 1, 3, static_cast<uint8_t>(c));
  machine().vga.set_pixel(0, 4, 8);     // plane 3 alone
  machine().vga.set_pixel(1023, 4, 1);  // plane 0 alone, the last column
  read_rows(3, 2);
  const std::vector<uint8_t> b = bitmap(256);
  EXPECT_EQ(b[0], 0x00);  // colour 0
  for (int c = 1; c < 16; ++c) EXPECT_EQ(b[c], 0x40) << c;
  EXPECT_EQ(b[128], 0x80);
  EXPECT_EQ(b[255], 0x01);
  EXPECT_EQ(std::count(b.begin() + 16, b.begin() + 128, 0), 112);
}

TEST_P(ReadBackTest, AnAllBlackScreenReadsAsZeros) {
  fill_scratch(0xA5);
  read_rows(0, 128);
  EXPECT_EQ(bitmap(0x4000), std::vector<uint8_t>(0x4000, 0));
}

TEST_P(ReadBackTest, RowsPastTheBottomComeBackAsZeros) {
  fill_scratch(0xA5);
  call("set_colour", {6});
  call("fill_rect", {0, 700, 1023, 767});
  const machine::VgaCounters before = machine().vga.counters();
  read_rows(700, 100);
  const machine::VgaCounters& after = machine().vga.counters();
  const std::vector<uint8_t> b = bitmap(0x4000);
  EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 68 * 128, [](uint8_t v) { return v == 0xFF; }));
  EXPECT_TRUE(
      std::all_of(b.begin() + 68 * 128, b.begin() + 100 * 128, [](uint8_t v) { return v == 0; }));
  // Only the 12,800 bytes asked for are written.
  EXPECT_TRUE(std::all_of(b.begin() + 100 * 128, b.end(), [](uint8_t v) { return v == 0xA5; }));
  EXPECT_EQ(after.window_reads - before.window_reads, 68u * 128);
}

// The tests that cross banks, on every card.
class ReadBackBankTest : public ReadBackTest {};

TEST_P(ReadBackBankTest, ABandAcrossRow512SwitchesTheBankOnce) {
  for (int y = 500; y < 520; ++y) machine().vga.set_pixel(y, y, static_cast<uint8_t>(y % 15 + 1));
  const uint64_t before = bank_switches();
  read_rows(500, 20);
  EXPECT_EQ(bank_switches() - before, 1u);
  const std::vector<uint8_t> b = bitmap(20 * 128);
  for (int r = 0; r < 20; ++r)
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + r * 128, b.begin() + (r + 1) * 128),
              expected_row(500 + r))
        << "row " << 500 + r;
}

TEST_P(ReadBackBankTest, AFullScreenReadsEachByteOnce) {
  call("set_colour", {9});
  call("line", {0, 0, 1023, 767});
  call("fill_rect", {100, 100, 300, 600});
  call("invert_rect", {200, 400, 900, 700});
  uint64_t reads = 0;
  for (int band = 0; band < 6; ++band) {
    const machine::VgaCounters before = machine().vga.counters();
    const uint64_t switches = bank_switches();
    read_rows(128 * band, 128);
    const machine::VgaCounters& after = machine().vga.counters();
    reads += after.window_reads - before.window_reads;
    EXPECT_EQ(after.window_writes - before.window_writes, 0u);
    // Six register writes, and two port writes for each bank switch on the
    // ATI card (a VESA card's switches go to its BIOS).
    const uint64_t bank_writes = bank_switches() - switches;
    EXPECT_LE(bank_writes, 1u);
    EXPECT_EQ(after.port_writes - before.port_writes, 6u + (on_vesa() ? 0 : 2 * bank_writes));
    const std::vector<uint8_t> b = bitmap(0x4000);
    for (int r = 0; r < 128; ++r)
      ASSERT_EQ(std::vector<uint8_t>(b.begin() + r * 128, b.begin() + (r + 1) * 128),
                expected_row(128 * band + r))
          << "row " << 128 * band + r;
  }
  EXPECT_EQ(reads, 98304u);
}

TEST_P(ReadBackTest, TheAdapterIsLeftInWriteAndReadModeZeroWithOr) {
  call("xor_mode");
  call("set_colour", {5});
  call("fill_rect", {0, 0, 10, 10});
  read_rows(0, 16);
  const machine::Vga& vga = machine().vga;
  EXPECT_EQ(vga.graphics(5), 0x00);  // write mode 0, read mode 0
  EXPECT_EQ(vga.graphics(3), 0x10);  // OR, no rotation
  EXPECT_EQ(vga.graphics(4), 0x00);  // read map select plane 0
  EXPECT_EQ(vga.graphics(2), 0x00);  // colour compare as the mode set leaves it
  EXPECT_EQ(vga.graphics(7), 0x0F);  // colour don't care likewise
  EXPECT_EQ(vga.sequencer(2), 0x0F);
  // The next drawing operation loads what it needs: XOR again.
  call("fill_rect", {0, 0, 10, 10});
  EXPECT_EQ(pixel(5, 5), 0);
}

TEST_P(ReadBackTest, OutOfRangeRequestsStayInsideTheBuffer) {
  fill_scratch(0xA5);
  call("set_colour", {2});
  call("fill_rect", {0, 0, 1023, 767});
  read_rows(768, 5);  // no screen row: five rows of zeros
  std::vector<uint8_t> b = bitmap(0x4000);
  EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 640, [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(b[640], 0xA5);
  fill_scratch(0xA5);
  read_rows(0, 0);  // nothing at all
  EXPECT_EQ(bitmap(0x4000), std::vector<uint8_t>(0x4000, 0xA5));
  read_rows(0, 0xFFFF);  // 128 rows, the whole buffer
  EXPECT_EQ(bitmap(0x4000), std::vector<uint8_t>(0x4000, 0xFF));
  read_rows(0xFFFF, 200);
  EXPECT_EQ(bitmap(0x4000), std::vector<uint8_t>(0x4000, 0x00));
}

TEST_P(ReadBackTest, WithoutAScratchBufferOnlyTheDescriptorIsWritten) {
  call("free_buffers");
  read_rows(0, 128);
  EXPECT_EQ(read_word(descriptor), 0);
  EXPECT_EQ(read_word(hw::FarPtr{uint16_t(descriptor.offset + 2), descriptor.segment}), 0);
  EXPECT_EQ(read_word(hw::FarPtr{uint16_t(descriptor.offset + 4), descriptor.segment}), 128);
  EXPECT_EQ(machine().vga.graphics(5), 0x00);
}

VGW_ON_BOTH_BACKENDS(ReadBackTest);
VGW_ON_EVERY_CARD(ReadBackBankTest);

}  // namespace
}  // namespace vgwtest
