// What DOSBox's DOS and VGA showed of our models, each disagreement fixed in
// the model and pinned here, on both backends.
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
