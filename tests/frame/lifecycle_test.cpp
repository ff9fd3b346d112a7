// Opening and closing the display: the two DOS blocks, the BIOS calls, the
// clearing of video memory and the status the host receives.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

// Opens and closes the display under varied memory limits and checks the result through the
// driver's state, the DOS and BIOS logs and the video memory counters. Opening takes up to two DOS
// blocks, an optional scale table and the ScratchBuffer, and then sets the mode; closing gives
// back both blocks and the host's mode. Some tests call alloc_buffers and free_buffers alone, to
// see the memory handling without the display. Logs are cleared between steps wherever a count
// must cover one step only.
class LifecycleTest : public DriverTest {
 protected:
  uint8_t alloc_buffers(uint16_t max_scale) { return call_with_buffers("alloc_buffers", max_scale); }
  uint16_t table_word(uint16_t index) {
    // Entries are 16-bit words: index 32767 lies at offset 65534, the last word a segment can
    // reach.
    return machine().memory.read16(machine::linear(state().state.scale_table_seg, index * 2));
  }
  // Number of DOS 48h requests for exactly `paragraphs`.
  int requests_for(uint16_t paragraphs) {
    int n = 0;
    for (const machine::DosCall& c : dos_log()) n += c.function == 0x48 && c.bx == paragraphs;
    return n;
  }
};

TEST_P(LifecycleTest, OpenWithoutTableAllocatesTheScratchBufferAtTheTop) {
  EXPECT_EQ(open_display(1), 0);
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.scale_table_seg, 0);
  EXPECT_EQ(d.state.display_open, 0xFF);
  EXPECT_EQ(d.state.saved_video_mode, 3);
  EXPECT_EQ(d.adapter.ext_port, 0x1CE);
  const uint16_t scratch = read_word(scratch_seg_block);
  EXPECT_EQ(d.state.scratch.segment, scratch);
  EXPECT_EQ(d.state.scratch2.segment, scratch);
  // The block ends just below the arena's last paragraph.
  EXPECT_EQ(scratch + 0x400, host::kArenaEnd - 1);
  // The probe, the filler, the block, the filler freed; no table request.
  ASSERT_EQ(dos_log().size(), 4u);
  // A request for 0xFF00 paragraphs is more than the arena has; DOS refuses it and reports the
  // largest free block, from which the filler can be sized. With the filler in place the next
  // block lands at the top, and freeing the filler returns the memory below it.
  EXPECT_EQ(dos_log()[0].bx, 0xFF00);
  EXPECT_TRUE(dos_log()[0].reply.carry);
  EXPECT_EQ(dos_log()[2].bx, 0x400);
  EXPECT_EQ(dos_log()[3].function, 0x49);
  const host::CallResult r = call("get_scratch_buffer");
  EXPECT_EQ(r.dx, scratch);
  EXPECT_EQ(r.ax, 0);
  // BIOS: get mode, then set mode 0x55.
  ASSERT_EQ(bios_log().size(), 2u);
  EXPECT_EQ(bios_log()[0].function, 0x0F);
  EXPECT_EQ(bios_log()[1].function, 0x00);
  EXPECT_EQ(bios_log()[1].al, 0x55);
}

TEST_P(LifecycleTest, TableSizesAndIdentityContents) {
  struct Case {
    uint16_t max_scale;
    uint16_t paragraphs;
    uint16_t last_entry;
  };
  // The table takes max_scale x 128 + 1 paragraphs: 2 gives 257, which is 4112 bytes or 2056
  // words, so the last entry is 2055. 32 gives 4097 (0x1001), where the last index a segment can
  // address is 32767. 0 and anything above 32 get that same full size.
  const Case cases[] = {{2, 257, 2055}, {32, 0x1001, 32767}, {64, 0x1001, 32767},
                        {0, 0x1001, 32767}, {0xFFFF, 0x1001, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_scale);
    machine().dos.clear_log();
    EXPECT_EQ(alloc_buffers(c.max_scale), 0);
    EXPECT_EQ(requests_for(c.paragraphs), 1);
    const vgw::DriverData d = state();
    ASSERT_NE(d.state.scale_table_seg, 0);
    // 0xFFFF marks a table that has not been built for any divisor; its entries then map each
    // index to itself.
    EXPECT_EQ(d.state.table_scale, 0xFFFF);
    for (uint16_t i : {uint16_t{0}, uint16_t{1}, uint16_t(c.last_entry / 2), c.last_entry})
      EXPECT_EQ(table_word(i), i);
    // Buffers still held would be reported again without a new request, so each case has to free
    // its own.
    call("free_buffers");
  }
}

TEST_P(LifecycleTest, AllocationFailures) {
  // 300 paragraphs: the table (257) fits, the ScratchBuffer does not.
  options.free_paragraphs = 300;
  EXPECT_EQ(alloc_buffers(2), 8);
  EXPECT_NE(state().state.scale_table_seg, 0);
  EXPECT_EQ(state().state.scratch.segment, 0);
  // The host's word gets no segment when the ScratchBuffer is refused.
  EXPECT_EQ(read_word(scratch_seg_block), 0xEEEE);
  // Each buffer begins with its own probe, so two probes mean that both were tried.
  EXPECT_EQ(requests_for(0xFF00), 2);  // the ScratchBuffer was attempted
}

TEST_P(LifecycleTest, RefusedTableMeansNoScratchRequest) {
  // 200 paragraphs are fewer than the 257 the table for scale 2 needs.
  options.free_paragraphs = 200;
  EXPECT_EQ(alloc_buffers(2), 8);
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.scale_table_seg, 0);
  EXPECT_EQ(d.state.table_scale, 0xFFFF);
  EXPECT_EQ(requests_for(0xFF00), 1);  // no ScratchBuffer attempt
  EXPECT_EQ(read_word(scratch_seg_block), 0xEEEE);
}

TEST_P(LifecycleTest, OpenReportsARefusedTableButStillOpens) {
  options.free_paragraphs = 2000;
  EXPECT_EQ(open_display(31), 8);  // the table of 31 x 128 + 1 paragraphs does not fit
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.scale_table_seg, 0);
  EXPECT_NE(d.state.scratch.segment, 0);
  EXPECT_EQ(d.state.display_open, 0xFF);
  EXPECT_EQ(read_word(scratch_seg_block), d.state.scratch.segment);
  // The filler for the table's 3969 paragraphs already does not fit.
  EXPECT_EQ(requests_for(2000 - 2 - (31 * 128 + 1)), 1);
  // Divisors other than 1 cannot be served without a table.
  call("set_scale", {4});
  EXPECT_EQ(result("get_scale"), 1u);
}

TEST_P(LifecycleTest, RefusedScratchBufferLeavesTheDisplayUncleared) {
  // 0x300 paragraphs cannot hold the 0x400 of the ScratchBuffer. Scale 1 asks for no table, so
  // status 8 comes from the ScratchBuffer alone.
  options.free_paragraphs = 0x300;
  machine().vga.set_pixel(10, 10, 9);
  EXPECT_EQ(open_display(1), 8);
  EXPECT_EQ(state().state.display_open, 0xFF);
  EXPECT_EQ(machine().bios.mode(), 0x55);
  // The mode is set and the display counts as open, yet no byte goes through the video window.
  EXPECT_EQ(machine().vga.counters().window_writes, 0u);
}

// The tests that cross banks, on every card.
class LifecycleBankTest : public LifecycleTest {};

// The screen takes 1024 / 8 x 768 = 0x18000 bytes in each plane, and the cursor area the 0xE8
// bytes after it. The pattern 0x5A is laid from the end of the screen up, so a clear that stops
// short or runs too far shows in the planes.
TEST_P(LifecycleBankTest, OpenClearsExactlyTheScreenAndTheCursorArea) {
  machine::Vga& vga = machine().vga;
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0x18000; a < 0x20000; ++a) vga.set_plane_byte(p, a, 0x5A);
  EXPECT_EQ(open_display(1), 0);
  // One write per address clears all four planes: 0x180E8 addresses in total, 65536 in the first
  // bank and 0x80E8 in the second.
  EXPECT_EQ(vga.counters().window_writes, 0x80E8u + 65536u);
  EXPECT_EQ(vga.counters().window_reads, 0u);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t a = 0x18000; a < 0x180E8; ++a) ASSERT_EQ(vga.plane_byte(p, a), 0) << a;
    for (uint32_t a = 0x180E8; a < 0x20000; ++a) ASSERT_EQ(vga.plane_byte(p, a), 0x5A) << a;
  }
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(vga.graphics(5), 0);     // write mode 0
  EXPECT_EQ(vga.graphics(3), 0x10);  // OR
  EXPECT_EQ(vga.write_base(), 0u);  // bank 0 mapped
}

TEST_P(LifecycleTest, SecondOpenOnlyConfirmsAndCloseRestoresTheHost) {
  // The host starts in mode 7 on page 0, values that closing must bring back. The log is cleared
  // so these two calls do not count as the driver's.
  machine().bios.set_mode(7);
  machine().bios.select_page(0);
  machine().bios.clear_log();
  EXPECT_EQ(open_display(2), 0);
  const uint16_t table = state().state.scale_table_seg;
  call("set_scale", {2});
  const uint64_t writes = machine().vga.counters().window_writes;
  EXPECT_EQ(open_display(5), 0);
  EXPECT_EQ(state().state.scale_table_seg, table);  // not resized
  EXPECT_EQ(state().state.table_scale, 2);
  // The scale is 1 again while the table keeps its contents for 2: the scale in force and the
  // scale the table was built for are separate values.
  EXPECT_EQ(result("get_scale"), 1u);
  EXPECT_EQ(machine().vga.counters().window_writes, writes);  // not cleared again
  // Both entries come from the first open, so the second made no BIOS call.
  EXPECT_EQ(bios_log().size(), 2u);
  machine().bios.clear_log();
  machine().dos.clear_log();
  call("close_display");
  // Order matters here: the mode is set first, then the page is selected and the text cursor goes
  // to row 0, column 0.
  ASSERT_EQ(bios_log().size(), 3u);
  EXPECT_EQ(bios_log()[0].function, 0x00);
  EXPECT_EQ(bios_log()[0].al, 7);
  EXPECT_EQ(bios_log()[1].function, 0x05);
  EXPECT_EQ(bios_log()[1].al, 0);
  EXPECT_EQ(bios_log()[2].function, 0x02);
  EXPECT_EQ(bios_log()[2].dh, 0);
  EXPECT_EQ(bios_log()[2].dl, 0);
  int frees = 0;
  // Only frees that DOS accepted are counted, one for the table and one for the ScratchBuffer.
  for (const machine::DosCall& c : dos_log()) frees += c.function == 0x49 && !c.reply.carry;
  EXPECT_EQ(frees, 2);
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.display_open, 0);
  EXPECT_EQ(d.state.scale_table_seg, 0);
  EXPECT_EQ(d.state.scratch.segment, 0);
}

TEST_P(LifecycleTest, CloseWithoutOpenFreesBuffersAndCallsNoBios) {
  EXPECT_EQ(alloc_buffers(4), 0);
  machine().dos.clear_log();
  call("close_display");
  EXPECT_TRUE(bios_log().empty());
  EXPECT_EQ(dos_log().size(), 2u);
  machine().dos.clear_log();
  // With both segments already zero there is nothing to give back, so a repeated free makes no DOS
  // call.
  call("free_buffers");
  EXPECT_TRUE(dos_log().empty());
  EXPECT_EQ(state().state.table_scale, 0xFFFF);
}

TEST_P(LifecycleTest, AllocBuffersWhileHeldReportsTheSameBuffer) {
  EXPECT_EQ(alloc_buffers(2), 0);
  const uint16_t first = read_word(scratch_seg_block);
  machine().dos.clear_log();
  // The larger scale does not enlarge the table: as long as buffers are held, the request is
  // answered from what is there.
  EXPECT_EQ(alloc_buffers(8), 0);
  EXPECT_EQ(read_word(scratch_seg_block), first);
  EXPECT_TRUE(dos_log().empty());
}

VGW_ON_BOTH_BACKENDS(LifecycleTest);
// A parameterised test runs only for the suite it is written in, so the derived suite brings just
// its own test to every card and not the ones above.
VGW_ON_EVERY_CARD(LifecycleBankTest);

}  // namespace
}  // namespace vgwtest
