// What DOSBox's DOS and VGA showed of our models, each disagreement fixed in
// the model. The memory map is pinned here, on both backends; DOS's replies
// (4Ah grows a block as far as it can when it cannot grow as asked, and
// answers 7 to a segment that is no block; 49h and 4Ah take the paragraph
// below the segment for its control block without walking the chain) are
// pinned in tests/machine/dos_test.cpp and played live against DOSBox in
// dos_probe_test.cpp; the VGA's registers in vga_probe_test.cpp.
#include "tests/support/driver_test.hpp"

namespace {

class DosboxFindings : public vgwtest::DriverTest {};

// DOSBox's DOS keeps the last paragraph of the 640 KB (9FFF) out of its
// arena, for the control block that links the upper memory blocks, even with
// UMBs off; its last block ends at 9FFF. Ours ended at A000, which put every
// block the driver places at the top one paragraph higher than under DOSBox.
TEST_P(DosboxFindings, DosArenaEndsBelowTheLastParagraphOfConventionalMemory) {
  const std::vector<machine::ArenaBlock> blocks = machine().dos.blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().signature, 'Z');
  EXPECT_EQ(blocks.back().mcb + 1 + blocks.back().paragraphs, 0x9FFF);
  ASSERT_EQ(open_display(1), 0);
  // The ScratchBuffer's 0x400 paragraphs end just below the empty block at 9FFE.
  EXPECT_EQ(read_word(scratch_seg_block), 0x9BFE);
}

VGW_ON_BOTH_BACKENDS(DosboxFindings);

}  // namespace
