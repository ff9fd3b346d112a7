// driver_entry as the host sees it: the HostInfoBlock, the reported size, and
// the resize-and-notice path through DOS.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

// Makes the entry call itself with chosen magic words and judges it by what the host can observe:
// the words of the HostInfoBlock, the DOS call log and the arena block that holds the image. A
// marker goes into the block's word at offset 8 before a call, so a test can tell a written colour
// count from one left alone. The last test builds its own sessions to compare two load paragraphs.
class DriverEntryTest : public DriverTest {
 protected:
  // The option has to be off before a session starts, so that the entry calls in the tests are the
  // ones that fill the logs.
  DriverEntryTest() { options.call_entry = false; }

  uint16_t info_word(uint16_t offset) {
    const hw::FarPtr info = session().info_block();
    return read_word(hw::FarPtr{static_cast<uint16_t>(info.offset + offset), info.segment});
  }
  void set_info_word(uint16_t offset, uint16_t value) {
    const hw::FarPtr info = session().info_block();
    machine().memory.write16(machine::linear(info.segment, info.offset + offset), value);
  }
  uint16_t image_paragraphs() { return session().image().load_paragraphs(); }
  // The size of the DOS block that holds the image.
  uint16_t image_block_size() {
    for (const machine::ArenaBlock& b : machine().dos.blocks())
      if (b.mcb + 1 == session().load_segment()) return b.paragraphs;
    ADD_FAILURE() << "no block at the load paragraph";
    return 0;
  }
};

TEST_P(DriverEntryTest, ColourMagicWritesTheCountAndMakesNoDosCall) {
  set_info_word(8, 0x7777);
  const uint16_t size = session().entry(0xA55A).ax;
  EXPECT_EQ(size, image_paragraphs());
  EXPECT_EQ(info_word(0), 13);
  EXPECT_EQ(info_word(2), 0x73);
  EXPECT_EQ(info_word(4), session().load_segment());
  EXPECT_EQ(info_word(6), 0xA55A);
  EXPECT_EQ(info_word(8), 16);
  EXPECT_TRUE(dos_log().empty());
  EXPECT_EQ(machine().dos.output(), "");
  // The slack behind the image is still there, because this magic asks for no resize.
  EXPECT_EQ(image_block_size(), image_paragraphs() + host::kImageBlockSlack);
}

struct ResizeCase {
  uint16_t magic;
  uint16_t colour_count_after;  // what the host finds in colour_count
};

TEST_P(DriverEntryTest, OtherMagicsResizeTheBlockAndPrintTheNotice) {
  // 0xA55B gets the colour count and still resizes; the other two leave the marker 0x7777 in
  // place.
  const ResizeCase cases[] = {{0xA55B, 16}, {0x0000, 0x7777}, {0x1234, 0x7777}};
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.magic);
    // The log is emptied for each case so that entries 0 and 1 belong to this call; the printed
    // output is gathered over all three.
    machine().dos.clear_log();
    set_info_word(8, 0x7777);
    const uint16_t size = session().entry(c.magic).ax;
    EXPECT_EQ(size, image_paragraphs());
    EXPECT_EQ(info_word(8), c.colour_count_after);
    EXPECT_EQ(info_word(0), 13);
    EXPECT_EQ(info_word(2), 0x73);
    EXPECT_EQ(info_word(4), session().load_segment());
    ASSERT_EQ(dos_log().size(), 2u);
    EXPECT_EQ(dos_log()[0].function, 0x4A);
    EXPECT_EQ(dos_log()[0].es, session().load_segment());
    EXPECT_EQ(dos_log()[0].bx, size);
    EXPECT_FALSE(dos_log()[0].reply.carry);
    EXPECT_EQ(dos_log()[1].function, 0x09);
    EXPECT_EQ(image_block_size(), size);
  }
  const std::string notice = machine().dos.output();
  ASSERT_EQ(notice.size(), 3u * 79);  // printed three times, each 77 characters and CR LF
  EXPECT_EQ(notice.substr(77, 2), "\r\n");
}

TEST_P(DriverEntryTest, TheSizeDoesNotDependOnTheLoadParagraph) {
  uint16_t sizes[2];
  const uint16_t paragraphs[2] = {host::kDefaultLoadParagraph, 0x4321};
  for (int i = 0; i < 2; ++i) {
    host::SessionOptions o = options;
    o.load_paragraph = paragraphs[i];
    host::Session s(o);
    sizes[i] = s.entry(0xA55A).ax;
    const hw::FarPtr info = s.info_block();
    // The word at offset 4 follows the load paragraph, while the returned size must not.
    EXPECT_EQ(s.read_word(hw::FarPtr{static_cast<uint16_t>(info.offset + 4), info.segment}),
              paragraphs[i]);
    EXPECT_TRUE(s.machine().guard.records().empty());
  }
  EXPECT_EQ(sizes[0], sizes[1]);
}

VGW_ON_BOTH_BACKENDS(DriverEntryTest);

}  // namespace
}  // namespace vgwtest
