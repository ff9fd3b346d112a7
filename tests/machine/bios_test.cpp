// The video BIOS services and ROM as the driver uses them.
#include "machine/bios.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.hpp"

namespace machine {
namespace {

// Each test gets a fresh machine whose BIOS SetUp has installed before the body runs. The tests
// call the video services directly and check what those leave behind: ROM bytes in memory, adapter
// registers, plane bytes and the service log. Those for mode 0x55 first spoil registers or planes,
// then look for what the mode set reset and what it kept.
class BiosTest : public ::testing::Test {
 protected:
  void SetUp() override { m->bios.install(); }
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
};

TEST_F(BiosTest, RomCarriesSignatureAndExtendedPortWord) {
  const uint32_t rom = linear(kRomSegment, 0);
  EXPECT_EQ(m->memory.read8(rom), 0x55);
  EXPECT_EQ(m->memory.read8(rom + 1), 0xAA);
  EXPECT_NE(m->memory.read8(rom + 2), 0);
  EXPECT_EQ(m->memory.read16(linear(kRomSegment, Bios::kRomPortOffset)), 0x01CE);
  EXPECT_EQ(m->memory.read8(0xC0010), 0xCE);  // little-endian
}

TEST_F(BiosTest, StartsInTextModeThree) {
  const BiosModeReply r = m->bios.get_mode();
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.columns, 80);
  EXPECT_EQ(r.page, 0);
}

TEST_F(BiosTest, Mode55ProgramsTheAdapterAndClearsTheScreen) {
  Vga& vga = m->vga;
  vga.set_plane_byte(2, 0, 0xFF);
  // 98304 is 1024 * 768 / 8, the first plane byte past the visible screen, so a clear that ran one
  // byte too far would wipe it.
  vga.set_plane_byte(2, 98304, 0xEE);  // off-screen, kept
  // The low byte is the index and the high byte the data: register 8 gets 0x0F here and must be
  // back at 0xFF after the mode set.
  vga.port_out16(0x3CE, 0x0F08);
  vga.port_out16(kExtIndexPort, 0x22B2);
  m->bios.select_page(2);
  m->bios.set_cursor(2, 4, 5);

  m->bios.set_mode(0x55);
  EXPECT_EQ(vga.plane_byte(2, 0), 0x00);
  EXPECT_EQ(vga.plane_byte(2, 98304), 0xEE);
  EXPECT_EQ(vga.graphics(8), 0xFF);
  EXPECT_EQ(vga.sequencer(2), 0x0F);
  EXPECT_EQ(vga.extended(kBankRegister), 0x00);
  EXPECT_EQ(m->bios.page(), 0);
  EXPECT_EQ(m->bios.cursor(2).row, 0);
  const BiosModeReply r = m->bios.get_mode();
  EXPECT_EQ(r.mode, 0x55);
  EXPECT_EQ(r.columns, 128);
  EXPECT_EQ(r.page, 0);
}

TEST_F(BiosTest, ModeBit7KeepsVideoMemory) {
  m->vga.set_plane_byte(1, 100, 0x5A);
  m->vga.port_out16(0x3CE, 0x0305);  // write mode 3
  // 0xD5 is 0x55 with bit 7 set. The bit is stripped from the recorded mode and spares the planes,
  // but the registers are still reset.
  m->bios.set_mode(0xD5);
  EXPECT_EQ(m->bios.mode(), 0x55);
  EXPECT_EQ(m->vga.plane_byte(1, 100), 0x5A);
  EXPECT_EQ(m->vga.graphics(5), 0x00);
}

TEST_F(BiosTest, OtherModesAreOnlyRecorded) {
  m->bios.set_mode(0x55);
  m->vga.set_plane_byte(0, 0, 0x81);
  const VgaCounters before = m->vga.counters();
  m->bios.set_mode(0x03);
  EXPECT_EQ(m->bios.mode(), 3);
  EXPECT_EQ(m->vga.plane_byte(0, 0), 0x81);
  EXPECT_EQ(m->vga.counters().port_writes, before.port_writes);
  EXPECT_EQ(m->bios.get_mode().columns, 80);
}

TEST_F(BiosTest, PageAndCursorAreKeptAndEveryServiceIsLogged) {
  m->bios.get_mode();
  m->bios.set_mode(0x55);
  m->bios.set_mode(0x07);
  m->bios.select_page(1);
  m->bios.set_cursor(1, 24, 79);
  EXPECT_EQ(m->bios.page(), 1);
  EXPECT_EQ(m->bios.cursor(1).row, 24);
  EXPECT_EQ(m->bios.cursor(1).column, 79);
  EXPECT_EQ(m->bios.cursor(0).row, 0);

  const std::vector<BiosCall>& log = m->bios.log();
  // Neither install() in SetUp nor the page() and cursor() queries above add an entry.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].function, 0x0F);
  EXPECT_EQ(log[1].function, 0x00);
  EXPECT_EQ(log[1].al, 0x55);
  EXPECT_EQ(log[2].al, 0x07);
  EXPECT_EQ(log[3].function, 0x05);
  EXPECT_EQ(log[3].al, 1);
  EXPECT_EQ(log[4].function, 0x02);
  EXPECT_EQ(log[4].bh, 1);
  EXPECT_EQ(log[4].dh, 24);
  EXPECT_EQ(log[4].dl, 79);
  m->bios.clear_log();
  EXPECT_TRUE(m->bios.log().empty());
}

}  // namespace
}  // namespace machine
