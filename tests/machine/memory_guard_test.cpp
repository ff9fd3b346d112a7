// The address space and the guard's ownership checks.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/guard.hpp"
#include "machine/memory.hpp"
#include "machine/vga.hpp"

namespace machine {
namespace {

// Checks a one-megabyte address space and the guard that watches accesses to it. The guard holds
// labelled address ranges, each open to reading, writing or both, and while armed it records an
// access that touches a byte not granted. Ranges of denied writes lie on top of ownership and are
// lifted by label. The video model reports to the same guard, through a separate fence with one
// opening, so the last test drives the window and reads the guard's records.
TEST(Memory, IsZeroedPageAlignedAndLittleEndian) {
  Memory m;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m.data()) % 4096, 0u);
  for (uint32_t a : {0u, 0x7FFFFu, 0xFFFFFu}) EXPECT_EQ(m.read8(a), 0) << a;
  m.write16(0x1234, 0xBEEF);
  EXPECT_EQ(m.read8(0x1234), 0xEF);
  EXPECT_EQ(m.read8(0x1235), 0xBE);
  EXPECT_EQ(m.read16(0x1234), 0xBEEF);
  m.clear();
  EXPECT_EQ(m.read16(0x1234), 0);
}

TEST(Memory, AddressesWrapAtOneMegabyte) {
  Memory m;
  // Bits above the low 20 are dropped, so 0x100005 is the same byte as 0x00005.
  m.write8(0x100005, 0x42);
  EXPECT_EQ(m.read8(0x5), 0x42);
  m.write16(0xFFFFF, 0x1234);  // the high byte lands at 0
  EXPECT_EQ(m.read8(0xFFFFF), 0x34);
  EXPECT_EQ(m.read8(0x0), 0x12);
  // 0xFFFF * 16 + 0x10 is 0x100000, one past the top, which wraps to 0.
  EXPECT_EQ(linear(0xFFFF, 0x0010), 0u);
  EXPECT_EQ(linear(0xA000, 0xFFFF), 0xAFFFFu);
}

// The end of a range is exclusive: "buffer" owns 0x300F but not 0x3010. The first two ranges touch
// at 0x2000, while a gap from 0x2100 to 0x2FFF cuts off the third, so both joined and separated
// ranges can be tried.
class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guard.own(0x1000, 0x2000, "image");
    guard.own(0x2000, 0x2100, "dos block 0200");  // adjacent to the image
    guard.own(0x3000, 0x3010, "buffer");
  }
  Guard guard;
};

TEST_F(GuardTest, OwnsRangesWithinOneOrAcrossAdjacentRanges) {
  EXPECT_TRUE(guard.owns(0x1000, 0x1000));
  EXPECT_TRUE(guard.owns(0x1FFE, 4));  // across the seam
  EXPECT_TRUE(guard.owns(0x1000, 0x1100));
  EXPECT_FALSE(guard.owns(0x20FF, 2));  // runs into the gap
  EXPECT_FALSE(guard.owns(0x0FFF, 1));
  EXPECT_FALSE(guard.owns(0x2100, 1));
  // The access ends at 0x300F, so its first and last bytes are both owned; a check of the two ends
  // alone would miss the gap.
  EXPECT_FALSE(guard.owns(0x1000, 0x2010));  // spans the gap to "buffer"
  EXPECT_TRUE(guard.owns(0x300F, 1));
}

TEST_F(GuardTest, DisownRemovesOnlyThatLabel) {
  guard.disown("dos block 0200");
  EXPECT_FALSE(guard.owns(0x2000, 1));
  EXPECT_TRUE(guard.owns(0x1FFF, 1));
  EXPECT_EQ(guard.owned().size(), 2u);
}

TEST_F(GuardTest, ChecksWritesOnlyWhileArmed) {
  guard.check_write(0x5000, 2);
  EXPECT_TRUE(guard.records().empty());
  guard.arm(true);
  guard.check_write(0x1FFF, 2);
  EXPECT_TRUE(guard.records().empty());
  // Only the second byte, 0x2100, is unowned, yet the single record gives the start and size of
  // the whole access.
  guard.check_write(0x20FF, 2);
  ASSERT_EQ(guard.records().size(), 1u);
  EXPECT_EQ(guard.records()[0].address, 0x20FFu);
  EXPECT_EQ(guard.records()[0].size, 2u);
  EXPECT_EQ(guard.records()[0].what, "write outside owned memory");
  guard.arm(false);
  guard.record(0x20000, 1, "video write to bank 2");  // recorded whether armed or not
  EXPECT_EQ(guard.records().size(), 2u);
  guard.clear_records();
  EXPECT_TRUE(guard.records().empty());
}

TEST_F(GuardTest, ReadOnlyAndWriteOnlyRangesGrantOneAccessEach) {
  guard.own(0x4000, 0x4010, "string", Access::read);
  guard.own(0x4010, 0x4012, "status", Access::write);
  guard.arm(true);
  guard.check_read(0x4000, 0x10);
  guard.check_write(0x4010, 2);
  EXPECT_TRUE(guard.records().empty());
  guard.check_write(0x400F, 1);  // the string is the host's, to be read only
  guard.check_read(0x4011, 1);   // an output is written, never read
  guard.check_read(0x400E, 4);   // across both: the status byte is not readable
  ASSERT_EQ(guard.records().size(), 3u);
  EXPECT_EQ(guard.records()[0].what, "write outside owned memory");
  EXPECT_EQ(guard.records()[1].what, "read outside owned memory");
  EXPECT_EQ(guard.records()[2].address, 0x400Eu);
}

TEST_F(GuardTest, DeniedWritesAreRecordedWhereTheDriverOwnsTheBytes) {
  guard.deny_writes(0x2080, 0x2100, "the second half of dos block 0200");
  guard.arm(true);
  guard.check_write(0x207F, 1);
  guard.check_read(0x2080, 0x80);
  EXPECT_TRUE(guard.records().empty());
  // One denied byte, 0x2080, is enough for a record, and the label given to deny_writes becomes
  // part of its message.
  guard.check_write(0x207F, 2);
  ASSERT_EQ(guard.records().size(), 1u);
  EXPECT_EQ(guard.records()[0].what, "write to the second half of dos block 0200");
  guard.allow_writes("the second half of dos block 0200");
  guard.check_write(0x20FF, 1);
  EXPECT_EQ(guard.records().size(), 1u);
}

TEST(GuardVideo, FencedVideoMemoryRecordsAccessesOutsideTheOpening) {
  Guard guard;
  Vga vga(&guard);
  vga.set_mode_55_registers();
  guard.arm(true);
  vga.set_extended(kBankRegister, 0x22);  // bank 1 for reading and writing
  vga.write_window(0x8000, 0xFF);         // unfenced: nothing to record
  // Bank 1 adds 0x10000 to the window offset, so offset 0x8000 is 0x18000, the first byte past 768
  // rows of 128 bytes. Reads and writes are both fenced from there up, except in the opening from
  // 0x180C8 to 0x180E7.
  guard.protect_video(0x18000, 0x18000, 0x180C8, 0x180E8);
  vga.write_window(0x7FFF, 0xFF);  // row 767
  vga.write_window(0x80C8, 0xFF);  // the opening
  (void)vga.read_window(0x80E7);
  EXPECT_TRUE(guard.records().empty());
  vga.write_window(0x80E8, 0xFF);
  (void)vga.read_window(0x8000);
  guard.arm(false);
  vga.write_window(0xFFFF, 0xFF);  // not during a call
  ASSERT_EQ(guard.records().size(), 2u);
  EXPECT_EQ(guard.records()[0].what, "video write at bank 1 offset 0x80E8");
  EXPECT_EQ(guard.records()[1].what, "video read at bank 1 offset 0x8000");
  // An operation that only reads the screen: no write anywhere but the opening.
  guard.clear_records();
  guard.arm(true);
  // The read fence starts at the first argument and the write fence at the second: reading 0x17FFF
  // stays free, while writing 0x10000 is recorded because it lies outside the opening.
  guard.protect_video(0x18000, 0, 0x180E8, 0x20000);
  (void)vga.read_window(0x7FFF);
  vga.write_window(0x9000, 0xFF);
  vga.write_window(0x0000, 0xFF);  // row 512
  guard.unprotect_video();
  // The guard is still armed, so it is the lifted fence that keeps this write out of the records.
  vga.write_window(0x0000, 0xFF);
  ASSERT_EQ(guard.records().size(), 1u);
  EXPECT_EQ(guard.records()[0].what, "video write at bank 1 offset 0x0000");
}

}  // namespace
}  // namespace machine
