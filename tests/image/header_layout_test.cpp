// The real image as the host sees it before calling anything: the MZ header,
// the relocation table, and the fixed header at the start of the load image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/dispatch.hpp"
#include "host/backends/mz_file.hpp"
#include "state/identity.h"

namespace {

// The driver, and the recorder that a host loads in its place with the same
// header, entry protocol and table.
class HeaderLayoutTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { mz_ = host::MzFile::read(GetParam()); }
  bool is_driver() const { return std::string(GetParam()) == VGW_IMAGE_PATH; }

  const host::MzFile& mz() const { return mz_; }
  uint8_t byte(uint32_t at) const { return mz_.load_image.at(at); }
  uint16_t word(uint32_t at) const { return static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8)); }
  uint32_t symbol(const std::string& name) const { return mz_.symbol(name); }

 private:
  host::MzFile mz_;
};

constexpr uint32_t kNoticeOffset = 0x07;
constexpr uint32_t kStubsOffset = 0x57;
constexpr uint32_t kTableOffset = 0x73;
constexpr uint32_t kEntryOffset = 0xDB;

TEST_P(HeaderLayoutTest, MzHeaderFields) {
  const uint32_t load = mz().load_size();
  const uint32_t file = 0x200 + load;
  EXPECT_EQ(mz().signature, 0x5A4D);  // "MZ"
  EXPECT_EQ(mz().bytes_in_last_page, file % 512);
  EXPECT_EQ(mz().pages, (file + 511) / 512);
  EXPECT_EQ(mz().header_paragraphs, 32);
  EXPECT_EQ(mz().min_extra_paragraphs, 0);
  EXPECT_EQ(mz().max_extra_paragraphs, 0xFFFF);
  EXPECT_EQ(mz().checksum, 0);
  EXPECT_EQ(mz().cs, 0);
  EXPECT_EQ(mz().ip, 0);
  EXPECT_EQ(mz().relocation_table_offset, 0x1E);
  EXPECT_EQ(mz().relocation_count, mz().relocations.size());
}

TEST_P(HeaderLayoutTest, LoadImageIsOneSegmentOfWholeParagraphsEndingWithTheStack) {
  const uint32_t load = mz().load_size();
  EXPECT_LE(load, 0x10000u);
  EXPECT_EQ(load % 16, 0u);
  EXPECT_EQ(symbol("vgw_image_paragraphs"), load / 16);
  EXPECT_EQ(symbol("vgw_image_end"), load);
  // SS:SP is the top of the private stack, which ends the image.
  EXPECT_EQ(mz().ss, 0);
  EXPECT_EQ(mz().sp, load % 0x10000);
  EXPECT_EQ(symbol("vgw_stack_top"), load);
  EXPECT_GE(symbol("vgw_stack_top") - symbol("vgw_stack_bottom"), 640u);
  // Zero-initialized data and the stack lie in the file as zeros.
  for (uint32_t at = symbol("vgw_stack_bottom"); at < load; ++at) {
    ASSERT_EQ(byte(at), 0) << "stack byte at 0x" << std::hex << at;
  }
}

TEST_P(HeaderLayoutTest, RelocationItemsNameSegmentWordsOfTheImage) {
  ASSERT_GE(mz().relocations.size(), 1u);
  bool device_name_segment = false;
  for (const auto& [offset, segment] : mz().relocations) {
    EXPECT_EQ(segment, 0) << "item at offset 0x" << std::hex << offset;
    EXPECT_LE(offset + 2u, mz().load_size());
    // Each word holds a segment relative to the image, which is one segment: 0.
    EXPECT_EQ(word(offset), 0) << "item at offset 0x" << std::hex << offset;
    if (offset == 5) device_name_segment = true;
  }
  EXPECT_TRUE(device_name_segment) << "no relocation item for the device-name pointer's segment";
}

TEST_P(HeaderLayoutTest, NearJumpToDriverEntry) {
  EXPECT_EQ(byte(0), 0xE9);
  EXPECT_EQ(static_cast<uint16_t>(3 + word(1)), kEntryOffset);
  EXPECT_EQ(symbol("driver_entry"), kEntryOffset);
}

TEST_P(HeaderLayoutTest, DeviceNamePointer) {
  const uint16_t offset = word(3);
  EXPECT_EQ(word(5), 0);  // the image's own segment, relocated by the host
  EXPECT_EQ(offset, symbol("vgw_device_name"));
  const std::string expected = VGW_DEVICE_NAME;
  for (uint32_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(static_cast<char>(byte(offset + i)), expected[i]) << "character " << i;
  }
  EXPECT_EQ(byte(offset + static_cast<uint32_t>(expected.size())), 0);
}

TEST_P(HeaderLayoutTest, NoticeIsSeventySevenPrintableCharactersThenCrLfDollar) {
  const std::string text = VGW_NOTICE_TEXT;
  ASSERT_EQ(text.size(), 77u);
  EXPECT_EQ(symbol("vgw_notice"), kNoticeOffset);
  for (uint32_t i = 0; i < 77; ++i) {
    const uint8_t c = byte(kNoticeOffset + i);
    if (is_driver()) {
      EXPECT_EQ(static_cast<char>(c), text[i]) << "character " << i;
    }
    EXPECT_TRUE(c >= 0x20 && c < 0x7F && c != '$') << "character " << i;
  }
  EXPECT_EQ(byte(kNoticeOffset + 77), 0x0D);
  EXPECT_EQ(byte(kNoticeOffset + 78), 0x0A);
  EXPECT_EQ(byte(kNoticeOffset + 79), '$');
}

TEST_P(HeaderLayoutTest, TenFarReturnStubs) {
  EXPECT_EQ(byte(kStubsOffset), 0xCB);
  for (uint32_t i = 1; i <= 9; ++i) {
    const uint32_t at = kStubsOffset + 1 + 3 * (i - 1);
    EXPECT_EQ(byte(at), 0xCA) << "stub " << i;
    EXPECT_EQ(word(at + 1), 2 * i) << "stub " << i;
  }
  EXPECT_EQ(kStubsOffset + 1 + 3 * 9, kTableOffset);
}

TEST_P(HeaderLayoutTest, FunctionTablePointsAtEachSlotsOwnFarEntry) {
  EXPECT_EQ(symbol("vgw_function_table"), kTableOffset);
  const uint32_t code_end = symbol("vgw_code_end");
  for (uint32_t slot = 0; slot < vgw::kSlotCount; ++slot) {
    const uint16_t entry = word(kTableOffset + 2 * slot);
    ASSERT_GT(entry, kEntryOffset) << "slot " << slot;
    ASSERT_LT(entry + 2u, code_end) << "slot " << slot;
    // The entry names its slot in AL (MOV AL, imm8) before the common entry.
    EXPECT_EQ(byte(entry), 0xB0) << "slot " << slot;
    EXPECT_EQ(byte(entry + 1), slot) << "slot " << slot;
  }
  EXPECT_EQ(byte(kEntryOffset), 0xB0);
  EXPECT_EQ(byte(kEntryOffset + 1), vgw::kEntrySlot);
}

// Each far entry is MOV AL, slot; CALL the common entry; RETF removing its
// slot's words, which are the words the host side knows for the slot
// (vgw_slot_words).
TEST_P(HeaderLayoutTest, EachFarEntryRemovesItsSlotsWords) {
  for (uint32_t slot = 0; slot <= vgw::kSlotCount; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const uint32_t entry = slot == vgw::kEntrySlot ? kEntryOffset : word(kTableOffset + 2 * slot);
    const uint8_t n = vgw_slot_words[slot];
    EXPECT_LE(n, 9);
    EXPECT_EQ(byte(entry), 0xB0);  // MOV AL, the slot
    EXPECT_EQ(byte(entry + 1), slot);
    EXPECT_EQ(byte(entry + 2), 0xE8);  // CALL rel16
    if (n == 0) {
      EXPECT_EQ(byte(entry + 5), 0xCB);
    } else {
      EXPECT_EQ(byte(entry + 5), 0xCA);
      EXPECT_EQ(word(entry + 6), 2 * n);
    }
  }
  EXPECT_EQ(vgw_slot_words[vgw::kEntrySlot], 2);  // driver_entry: one far pointer
}

INSTANTIATE_TEST_SUITE_P(Images, HeaderLayoutTest,
                         ::testing::Values(VGW_IMAGE_PATH, VGW_RECORDER_PATH),
                         [](const auto& info) {
                           return std::string(info.param) == VGW_IMAGE_PATH ? "driver" : "recorder";
                         });

}  // namespace
