// One screen region saved in the off-screen area, widened to whole bytes, and
// put back once; the partial bank forms that let a copy read one bank and
// write the other.
#include "tests/cursor/cursor_fixture.hpp"

namespace vgwtest {
namespace {

class RegionSaveTest : public CursorFixture {
 protected:
  // The area holds rows y1..y2 of byte columns b1..b2, packed, all four planes.
  void expect_saved(int b1, int y1, int b2, int y2) {
    uint32_t at = kRegionArea;
    for (int y = y1; y <= y2; ++y)
      for (int b = b1; b <= b2; ++b, ++at)
        for (int p = 0; p < 4; ++p) ASSERT_EQ(now()[p][at], before[p][uint32_t(y) * 128 + b]) << y << "," << b;
    // and nothing else of video memory changed
    expect_unchanged_but(kRegionArea, at);
  }
  void clear_screen() { call("clear_rect", {0, 0, 1023, 767}); }
  // After a save and the screen cleared: the restore brings back exactly the
  // saved bytes, and the rest stays clear.
  void expect_restored(int b1, int y1, int b2, int y2) {
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < kScreenEnd; ++a) {
        const int y = int(a / 128), b = int(a % 128);
        const bool in = y >= y1 && y <= y2 && b >= b1 && b <= b2;
        ASSERT_EQ(now()[p][a], in ? before[p][a] : 0) << "plane " << p << " row " << y << " byte " << b;
      }
  }
  uint8_t saved_flag() { return state().state.region_saved; }
};

// The tests that cross banks, on every card.
class RegionSaveBankTest : public RegionSaveTest {};

TEST_P(RegionSaveBankTest, SavesWholeBytesAndRestoresThemWhereTheyWere) {
  struct Case {
    int x1, y1, x2, y2;  // as asked
    int b1, b2;          // the byte columns saved
  };
  const Case cases[] = {
      {13, 100, 20, 109, 1, 2},  // width 2, rows 10: 20 bytes
      {8, 0, 15, 0, 1, 1},       // one byte
      {0, 0, 1023, 0, 0, 127},   // one full row
      {5, 500, 100, 520, 0, 12}, // rows 500-511 from bank 0, 512-520 from bank 1
      {1016, 760, 1023, 767, 127, 127},
      {0, 0, 1023, 253, 0, 127},  // 254 full rows, 32,512 bytes: the most that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    fill_random(machine().vga, uint32_t(c.x1 * 7 + c.y2));
    before = now();
    const machine::VgaCounters start = counted();
    call("save_region", {w(c.x1), w(c.y1), w(c.x2), w(c.y2)});
    ASSERT_EQ(saved_flag(), 0xFF);
    expect_saved(c.b1, c.y1, c.b2, c.y2);
    const uint64_t bytes = uint64_t(c.b2 - c.b1 + 1) * (c.y2 - c.y1 + 1);
    // One read and one write a byte (with a single VESA window the rows in
    // bank 0 go plane by plane: four of each).
    const bool single = on_vesa() && options.adapter.windows == 1;
    const uint64_t upper = c.y1 >= 512 ? 0 : uint64_t(c.b2 - c.b1 + 1) * (std::min(c.y2, 511) - c.y1 + 1);
    const uint64_t moves = single ? bytes + 3 * upper : bytes;
    EXPECT_EQ(counted().window_reads - start.window_reads, moves);
    EXPECT_EQ(counted().window_writes - start.window_writes, moves);
    const bool crosses = c.y1 < 512 && c.y2 >= 512;
    if (!on_vesa()) { EXPECT_EQ(counted().bank_register_writes - start.bank_register_writes, crosses ? 3u : 2u); }
    EXPECT_EQ(machine().vga.graphics(5), 0);
    EXPECT_EQ(machine().vga.graphics(3), 0x10);

    call("set_colour", {9});
    clear_screen();
    call("xor_mode");  // the copy is independent of colour and raster operation
    const machine::VgaCounters cleared = counted();
    call("restore_region");
    EXPECT_EQ(saved_flag(), 0);
    EXPECT_EQ(counted().window_writes - cleared.window_writes, moves);
    expect_restored(c.b1, c.y1, c.b2, c.y2);
    EXPECT_EQ(machine().vga.graphics(5), 0);
    EXPECT_EQ(machine().vga.graphics(3), 0x10);
    call("normal_mode");
  }
}

TEST_P(RegionSaveTest, OneRegionAtATimeAndOneRestore) {
  call("save_region", {0, 0, 63, 9});     // A
  call("save_region", {200, 300, 263, 309});  // B replaces it
  clear_screen();
  call("restore_region");
  expect_restored(25, 300, 32, 309);
  const machine::VgaCounters start = counted();
  call("restore_region");  // nothing saved any more
  EXPECT_EQ(counted().window_reads, start.window_reads);
  EXPECT_EQ(counted().window_writes, start.window_writes);
  EXPECT_EQ(counted().port_writes, start.port_writes);
  expect_restored(25, 300, 32, 309);
}

TEST_P(RegionSaveTest, RefusedRequestsKeepTheSavedRegion) {
  call("save_region", {8, 8, 15, 15});
  clear_screen();
  const Planes after_save = now();
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box refused[] = {
      {0, 0, 1023, 254},  // 255 full rows, 32,640 bytes
      {0, 0, 1023, 255},  {0, 0, 1023, 767}, {20, 10, 19, 10}, {10, 20, 10, 19},
      {-1, 0, 10, 10},    {0, -1, 10, 10},   {0, 0, 1024, 10}, {0, 0, 10, 768},
      {-8, 0, -1, 0},     {32767, 0, 32767, 0}, {-32768, -32768, 32767, 32767},
      {0, 767, 0, -32768}, {1023, 32767, 1023, 767},
  };
  for (const Box& b : refused) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << "-" << b.x2 << "," << b.y2);
    const machine::VgaCounters start = counted();
    call("save_region", {w(b.x1), w(b.y1), w(b.x2), w(b.y2)});
    EXPECT_EQ(counted().window_reads, start.window_reads);
    EXPECT_EQ(counted().window_writes, start.window_writes);
    EXPECT_EQ(where(first_difference(after_save, now(), 0, machine::kPlaneBytes)), "nowhere");
    EXPECT_EQ(saved_flag(), 0xFF);
  }
  call("restore_region");  // still the first region, to where it was saved from
  expect_restored(1, 8, 1, 15);
}

TEST_P(RegionSaveBankTest, TheAreaEndsBeforeItWrapsOntoTheScreen) {
  call("save_region", {0, 0, 1023, 253});
  // 0x80E8 + 32,512: the last 24 bytes of bank 1 and all of the screen untouched.
  expect_unchanged_but(kRegionArea, kRegionArea + 32512);
}

TEST_P(RegionSaveTest, PartialBankFormsKeepBitsZeroAndFourAndSetTheirHalf) {
  struct Case {
    uint8_t register_before;
    int row;
    uint8_t after_save, after_restore;
  };
  const Case cases[] = {
      // Bank 0 in both directions, then bank 1 for the writes (save) or the
      // reads (restore): (v AND 0xF1) OR 0x02 and (v AND 0x1F) OR 0x20.
      {0xEE, 10, 0x02, 0x20},
      {0xFF, 10, 0x13, 0x31},
      // Bank 1 in both directions already: the partial forms change nothing.
      {0xEE, 600, 0x22, 0x22},
      {0x11, 600, 0x33, 0x33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << int(c.register_before) << ", row " << c.row);
    machine().vga.set_extended(0xB2, c.register_before);
    call("save_region", {0, w(c.row), 7, w(c.row)});
    EXPECT_EQ(machine().vga.extended(0xB2), c.after_save);
    machine().vga.set_extended(0xB2, c.register_before);
    call("restore_region");
    EXPECT_EQ(machine().vga.extended(0xB2), c.after_restore);
    EXPECT_EQ(state().adapter.bank, vgw::kBankUnknown);  // the cache no longer says
  }
}

VGW_ON_BOTH_BACKENDS(RegionSaveTest);
VGW_ON_EVERY_CARD(RegionSaveBankTest);

}  // namespace
}  // namespace vgwtest
