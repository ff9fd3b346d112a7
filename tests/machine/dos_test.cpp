// The DOS memory services over a real control-block chain, and string output.
#include "machine/dos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/guard.hpp"
#include "machine/memory.hpp"

namespace machine {

bool operator==(const ArenaBlock& a, const ArenaBlock& b) {
  return a.mcb == b.mcb && a.signature == b.signature && a.owner == b.owner &&
         a.paragraphs == b.paragraphs;
}
void PrintTo(const ArenaBlock& b, std::ostream* os) {
  *os << std::hex << "{" << b.mcb << " " << b.signature << " owner " << b.owner << " size "
      << b.paragraphs << "}";
}

namespace {

constexpr uint16_t kFirst = 0x0100;
constexpr uint16_t kOwner = 0x0777;

class DosTest : public ::testing::Test {
 protected:
  // A small arena: [0x100, 0x400), one free block of 0x2FF paragraphs.
  void SetUp() override {
    dos.init_arena(kFirst, 0x0400);
    dos.set_owner(kOwner);
  }

  uint16_t allocate(uint16_t paragraphs) {
    const DosReply r = dos.allocate(paragraphs);
    EXPECT_FALSE(r.carry) << "allocate " << paragraphs;
    return r.ax;
  }

  Memory memory;
  Guard guard;
  Dos dos{memory, &guard};
};

using Blocks = std::vector<ArenaBlock>;

TEST_F(DosTest, ArenaIsOneFreeLastBlockInMemory) {
  EXPECT_EQ(dos.blocks(), (Blocks{{kFirst, 'Z', 0, 0x2FF}}));
  EXPECT_EQ(memory.read8(0x1000), 'Z');
  EXPECT_EQ(memory.read16(0x1001), 0x0000);
  EXPECT_EQ(memory.read16(0x1003), 0x02FF);
  EXPECT_EQ(dos.largest_free(), 0x2FF);
}

TEST_F(DosTest, FirstFitFromTheBottomSplitsTheBlock) {
  EXPECT_EQ(allocate(0x10), 0x0101);
  EXPECT_EQ(allocate(0x20), 0x0112);
  EXPECT_EQ(
      dos.blocks(),
      (Blocks{{0x100, 'M', kOwner, 0x10}, {0x111, 'M', kOwner, 0x20}, {0x132, 'Z', 0, 0x2CD}}));
  // The hole left by the first block is the first fit for a smaller request
  // and is too small for a larger one.
  dos.free(0x0101);
  EXPECT_EQ(allocate(0x08), 0x0101);
  EXPECT_EQ(allocate(0x08), 0x0133);
  EXPECT_EQ(dos.blocks(), (Blocks{{0x100, 'M', kOwner, 0x08},
                                  {0x109, 'M', 0, 0x07},
                                  {0x111, 'M', kOwner, 0x20},
                                  {0x132, 'M', kOwner, 0x08},
                                  {0x13B, 'Z', 0, 0x2C4}}));
  // A new control block's reserved bytes and name are zero.
  for (uint32_t i = 5; i < 16; ++i) EXPECT_EQ(memory.read8(0x1090 + i), 0) << i;
}

TEST_F(DosTest, ExactFitTakesTheWholeBlockWithoutSplitting) {
  EXPECT_EQ(allocate(0x2FF), 0x0101);
  EXPECT_EQ(dos.blocks(), (Blocks{{0x100, 'Z', kOwner, 0x2FF}}));
  const DosReply r = dos.allocate(0);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, Dos::kErrorNoMemory);
  EXPECT_EQ(r.bx, 0);
}

// Three blocks A, B, C filling the arena; A and B then freed.
class DosFreedPairTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    a = allocate(0x100);
    b = allocate(0x100);
    c = allocate(0xFD);
    dos.free(a);
    dos.free(b);
  }
  uint16_t a = 0, b = 0, c = 0;
};

TEST_F(DosFreedPairTest, FreeDoesNotMergeButTheNextAllocationDoes) {
  EXPECT_EQ(dos.blocks(),
            (Blocks{{0x100, 'M', 0, 0x100}, {0x201, 'M', 0, 0x100}, {0x302, 'Z', kOwner, 0xFD}}));
  EXPECT_EQ(dos.largest_free(), 0x201);
  // Too large for either alone: granted from the two joined.
  EXPECT_EQ(allocate(0x180), 0x0101);
  EXPECT_EQ(
      dos.blocks(),
      (Blocks{{0x100, 'M', kOwner, 0x180}, {0x281, 'M', 0, 0x80}, {0x302, 'Z', kOwner, 0xFD}}));
}

TEST_F(DosFreedPairTest, RefusalReportsTheLargestBlockAfterMerging) {
  const DosReply r = dos.allocate(0x300);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, Dos::kErrorNoMemory);
  EXPECT_EQ(r.bx, 0x201);
  EXPECT_EQ(dos.blocks(), (Blocks{{0x100, 'M', 0, 0x201}, {0x302, 'Z', kOwner, 0xFD}}));
}

TEST_F(DosFreedPairTest, ResizeGrowsIntoFollowingFreeSpace) {
  EXPECT_EQ(allocate(0x10), a);  // A again, small, followed by free space
  const DosReply r = dos.resize(a, 0x150);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(
      dos.blocks(),
      (Blocks{{0x100, 'M', kOwner, 0x150}, {0x251, 'M', 0, 0xB0}, {0x302, 'Z', kOwner, 0xFD}}));
}

// As DOS 2.1 and later (and DOSBox) do: the block is made as large as it can be.
TEST_F(DosFreedPairTest, ResizeFailureReportsTheMostTheBlockCanHoldAndGrowsToIt) {
  EXPECT_EQ(allocate(0x100), a);
  const DosReply r = dos.resize(a, 0x300);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, Dos::kErrorNoMemory);
  EXPECT_EQ(r.bx, 0x201);
  EXPECT_EQ(dos.blocks(), (Blocks{{0x100, 'M', kOwner, 0x201}, {0x302, 'Z', kOwner, 0xFD}}));
}

TEST_F(DosTest, ResizeShrinkSplitsOffAFreeBlock) {
  const uint16_t a = allocate(0x100);
  allocate(0x10);
  EXPECT_FALSE(dos.resize(a, 0x40).carry);
  EXPECT_EQ(dos.blocks(), (Blocks{{0x100, 'M', kOwner, 0x40},
                                  {0x141, 'M', 0, 0xBF},
                                  {0x201, 'M', kOwner, 0x10},
                                  {0x212, 'Z', 0, 0x1ED}}));
  // The last block shrinks too, leaving a free last block.
  EXPECT_FALSE(dos.resize(0x0202, 0x08).carry);
  EXPECT_EQ(dos.blocks().back(), (ArenaBlock{0x20A, 'Z', 0, 0x1F5}));
}

// To 49h a segment without a control block below it is error 9; to 4Ah (as
// in DOSBox) error 7.
TEST_F(DosTest, SegmentsNotInTheChainAreError9ToFreeAnd7ToResize) {
  allocate(0x10);
  for (uint16_t segment :
       {uint16_t{0x0000}, uint16_t{0x0105}, uint16_t{0x0100}, uint16_t{0x0500}}) {
    const DosReply f = dos.free(segment);
    EXPECT_TRUE(f.carry);
    EXPECT_EQ(f.ax, Dos::kErrorBadBlock) << std::hex << segment;
    const DosReply r = dos.resize(segment, 1);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, Dos::kErrorArenaTrashed) << std::hex << segment;
  }
  EXPECT_FALSE(dos.free(0x0112).carry);  // the free remainder is a block of the chain
}

// DOS does not walk the chain to check a segment: a control block signature
// in the paragraph below it is enough (DOSBox agrees). A block freed, then
// joined into a larger allocation, can thus be "freed" again, which writes
// into the larger block's data.
TEST_F(DosTest, FreeTrustsTheSignatureBelowTheSegment) {
  const uint16_t a = allocate(0x10), b = allocate(0x10);
  allocate(0x10);
  EXPECT_FALSE(dos.free(a).carry);
  EXPECT_FALSE(dos.free(b).carry);
  ASSERT_EQ(allocate(0x21), a);  // a and b joined; b's old header lies inside
  const uint32_t stale_owner = uint32_t{b - 1u} * 16 + 1;
  memory.write16(stale_owner, 0x1234);  // the new block's own data
  EXPECT_FALSE(dos.free(b).carry);
  EXPECT_EQ(memory.read16(stale_owner), 0);
  EXPECT_EQ(dos.free(static_cast<uint16_t>(b + 1)).ax, Dos::kErrorBadBlock);  // no signature there
}

TEST_F(DosTest, DamagedChainIsError7) {
  allocate(0x10);
  memory.write8(0x111 * 16, 'X');  // the second control block
  EXPECT_EQ(dos.allocate(0x20).ax, Dos::kErrorArenaTrashed);
  EXPECT_TRUE(dos.allocate(0x20).carry);
  // 49h only looks at the paragraph below the segment: no 'M' or 'Z' there
  // is error 9, its one error; a block before the damage is freed.
  EXPECT_EQ(dos.free(0x0200).ax, Dos::kErrorBadBlock);
  EXPECT_FALSE(dos.free(0x0101).carry);
  EXPECT_TRUE(dos.blocks().empty());
  EXPECT_EQ(dos.largest_free(), 0);
}

TEST_F(DosTest, BlockRunningPastTheArenaEndIsError7) {
  memory.write16(0x1003, 0x0300);  // one paragraph too many
  const DosReply r = dos.allocate(1);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, Dos::kErrorArenaTrashed);
  EXPECT_TRUE(dos.blocks().empty());
}

// The driver's way of placing a block at the top of the largest free area.
TEST(DosFiller, BlockLandsJustBelowTheArenasLastParagraph) {
  Memory memory;
  Dos dos{memory};
  dos.init_arena(0x0100, 0xA000);
  ASSERT_FALSE(dos.allocate(0x1000).carry);  // the host's own block
  const uint16_t n = 0x400;

  const DosReply probe = dos.allocate(0xFF00);
  ASSERT_TRUE(probe.carry);
  ASSERT_EQ(probe.ax, Dos::kErrorNoMemory);
  const uint16_t largest = probe.bx;
  EXPECT_EQ(largest, 0xA000 - 0x100 - 1 - 0x1001);
  const DosReply filler = dos.allocate(static_cast<uint16_t>(largest - 2 - n));  // the filler
  ASSERT_FALSE(filler.carry);
  const DosReply block = dos.allocate(n);
  ASSERT_FALSE(block.carry);
  EXPECT_FALSE(dos.free(filler.ax).carry);

  EXPECT_EQ(block.ax + n, 0x9FFF);
  const std::vector<ArenaBlock> blocks = dos.blocks();
  ASSERT_EQ(blocks.size(), 4u);
  const uint16_t filler_size = static_cast<uint16_t>(largest - 2 - n);
  EXPECT_EQ(blocks[1], (ArenaBlock{static_cast<uint16_t>(filler.ax - 1), 'M', 0, filler_size}));
  EXPECT_EQ(blocks[2], (ArenaBlock{static_cast<uint16_t>(block.ax - 1), 'M', 0x0008, n}));
  EXPECT_EQ(blocks[3], (ArenaBlock{0x9FFF, 'Z', 0, 0}));
}

TEST_F(DosTest, DriverBlocksAreOwnedForTheGuardWhileHeld) {
  const uint16_t host = allocate(0x10);
  EXPECT_TRUE(guard.owned().empty());  // the driver is not running

  dos.set_driver_active(true);
  const uint16_t s = allocate(0x20);
  ASSERT_EQ(guard.owned().size(), 1u);
  EXPECT_EQ(guard.owned()[0].label, "dos block 0112");
  EXPECT_TRUE(guard.owns(0x1120, 0x200));
  EXPECT_FALSE(guard.owns(0x1120, 0x201));

  EXPECT_FALSE(dos.resize(s, 0x30).carry);
  EXPECT_TRUE(guard.owns(0x1120, 0x300));
  EXPECT_FALSE(dos.resize(s, 0x08).carry);
  EXPECT_FALSE(guard.owns(0x1120, 0x81));
  EXPECT_FALSE(dos.resize(host, 0x08).carry);  // a block the driver never held
  EXPECT_EQ(guard.owned().size(), 1u);

  EXPECT_FALSE(dos.free(s).carry);
  EXPECT_TRUE(guard.owned().empty());
}

TEST_F(DosTest, EveryCallIsLoggedWithItsInputsAndReply) {
  dos.allocate(0x10);
  dos.allocate(0xFF00);
  dos.resize(0x0101, 0x20);
  dos.free(0x0101);
  const std::string text = "VGW1024 ready\r\n$tail";
  for (uint16_t i = 0; i < text.size(); ++i) memory.write8(linear(0x2000, 0x10 + i), text[i]);
  dos.print_at(0x2000, 0x0010);
  dos.print("second");

  const std::vector<DosCall>& log = dos.log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].function, 0x48);
  EXPECT_EQ(log[0].bx, 0x10);
  EXPECT_EQ(log[0].reply.ax, 0x0101);
  EXPECT_EQ(log[1].bx, 0xFF00);
  EXPECT_TRUE(log[1].reply.carry);
  EXPECT_EQ(log[1].reply.bx, 0x2EE);
  EXPECT_EQ(log[2].function, 0x4A);
  EXPECT_EQ(log[2].es, 0x0101);
  EXPECT_EQ(log[2].bx, 0x20);
  EXPECT_FALSE(log[2].reply.carry);
  EXPECT_EQ(log[3].function, 0x49);
  EXPECT_EQ(log[3].es, 0x0101);
  EXPECT_EQ(log[4].function, 0x09);
  EXPECT_EQ(log[4].text, "VGW1024 ready\r\n");
  EXPECT_EQ(log[5].function, 0x09);
  EXPECT_EQ(log[5].text, "second");
  EXPECT_EQ(dos.output(), "VGW1024 ready\r\nsecond");
}

TEST_F(DosTest, PrintedStringOffsetsWrapWithinTheSegment) {
  memory.write8(linear(0x2000, 0xFFFE), 'A');
  memory.write8(linear(0x2000, 0xFFFF), 'B');
  memory.write8(linear(0x2000, 0x0000), 'C');
  memory.write8(linear(0x2000, 0x0001), '$');
  memory.write8(linear(0x3000, 0x0000), '$');  // where a flat read would stop
  dos.print_at(0x2000, 0xFFFE);
  EXPECT_EQ(dos.output(), "ABC");
}

}  // namespace
}  // namespace machine
