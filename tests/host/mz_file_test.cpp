// The MZ reader: header fields, the load image the size fields delimit, the
// relocation table, placing with relocation, and the sidecar symbol table.
#include "host/backends/mz_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/memory.hpp"
#include "tests/host/mz_bytes.hpp"

namespace {

using host::MzFile;
using vgwtest::build_mz;
using vgwtest::MzLayout;
using vgwtest::put_word;

// The multiplier 7 is odd, so the byte values run through all 256 before repeating. An image that
// starts at the wrong offset or has the wrong length therefore compares unequal.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// Two relocation items end the table at 0x1C + 8 = 36 bytes, which rounds up to a 48-byte header
// of 3 paragraphs. With the 600-byte image the file is 648 bytes: 2 pages, the last holding 136.
TEST(MzFile, ParsesHeaderFieldsAndRelocations) {
  MzLayout layout;
  layout.image = pattern(600);
  layout.relocations = {{0x0002, 0x0000}, {0x0010, 0x0001}};
  layout.ss = 0x0020;
  layout.sp = 0x0500;
  layout.ip = 0x0003;
  layout.cs = 0x0001;
  layout.min_extra = 0x0010;
  std::vector<uint8_t> file = build_mz(layout);
  // build_mz leaves this word 0, so a distinctive value is patched in to show that the field is
  // read from its own offset.
  put_word(file, 0x12, 0xC0DE);  // checksum
  ASSERT_EQ(file.size(), 48u + 600u);
  // Appended after build_mz has filled in the size fields, which still describe 648 bytes.
  file.insert(file.end(), 10, 0xEE);  // bytes past the size fields belong to no image

  const MzFile mz = MzFile::parse(file);
  EXPECT_EQ(mz.signature, 0x5A4D);
  EXPECT_EQ(mz.bytes_in_last_page, 648 % 512);
  EXPECT_EQ(mz.pages, 2);
  EXPECT_EQ(mz.relocation_count, 2);
  EXPECT_EQ(mz.header_paragraphs, 3);
  EXPECT_EQ(mz.min_extra_paragraphs, 0x0010);
  EXPECT_EQ(mz.max_extra_paragraphs, 0xFFFF);
  EXPECT_EQ(mz.ss, 0x0020);
  EXPECT_EQ(mz.sp, 0x0500);
  EXPECT_EQ(mz.checksum, 0xC0DE);
  EXPECT_EQ(mz.ip, 0x0003);
  EXPECT_EQ(mz.cs, 0x0001);
  EXPECT_EQ(mz.relocation_table_offset, 0x1C);
  EXPECT_EQ(mz.load_image, layout.image);
  EXPECT_EQ(mz.relocations, layout.relocations);
  EXPECT_EQ(mz.load_paragraphs(), 38);  // 600 bytes, rounded up
}

TEST(MzFile, LastPageCountGivesTheLoadSize) {
  // The 32-byte header is followed by images that end inside, exactly at and
  // just past a page boundary; a count of 0 means the last page is full.
  for (size_t size : {size_t{1}, size_t{480}, size_t{481}, size_t{992}}) {
    // Sizes 1, 480, 481 and 992 give files of 33, 512, 513 and 1024 bytes, so the last-page count
    // is 33, 0, 1 and 0.
    SCOPED_TRACE(size);
    MzLayout layout;
    layout.image = pattern(size);
    std::vector<uint8_t> file = build_mz(layout);
    // A whole extra page of filler makes a reader that runs to the end of the file, or one page
    // too far, return a longer image.
    file.resize(file.size() + 512, 0xEE);
    const MzFile mz = MzFile::parse(file);
    EXPECT_EQ(mz.bytes_in_last_page, (32 + size) % 512);
    EXPECT_EQ(mz.load_image, layout.image);
    EXPECT_EQ(mz.load_paragraphs(), (size + 15) / 16);
  }
}

// An item's word lies at segment * 16 + offset in the image, and placing adds the load segment to
// it: 0x0363 + 0x1234 = 0x1597, and 0xFFFF + 0x1234 keeps only 0x1233.
TEST(MzFile, PlaceCopiesAndRelocates) {
  MzLayout layout;
  layout.image = pattern(0x40);
  put_word(layout.image, 0x02, 0x0000);
  put_word(layout.image, 0x12, 0x0363);  // item (0x0002, 0x0001): 16 bytes further on
  put_word(layout.image, 0x20, 0xFFFF);  // the sum wraps at 16 bits
  layout.relocations = {{0x0002, 0x0000}, {0x0002, 0x0001}, {0x0020, 0x0000}};
  const MzFile mz = MzFile::parse(build_mz(layout));

  machine::Memory memory;
  constexpr uint16_t kLoad = 0x1234;
  mz.place(memory, kLoad);
  const uint32_t base = machine::linear(kLoad, 0);
  EXPECT_EQ(memory.read16(base + 0x02), 0x1234);
  EXPECT_EQ(memory.read16(base + 0x12), 0x1597);
  EXPECT_EQ(memory.read16(base + 0x20), 0x1233);
  // These are the bytes next to the first two relocated words and the two ends of the image, so a
  // fixup that is misplaced or wider than a word shows up here.
  for (uint32_t i : {0u, 1u, 4u, 0x11u, 0x14u, 0x3Fu}) {
    EXPECT_EQ(memory.read8(base + i), layout.image[i]) << "byte " << i;
  }
  // First byte past the 0x40-byte image, which placing must leave untouched.
  EXPECT_EQ(memory.read8(base + 0x40), 0);
  // Placing again starts from the file's words, not the relocated ones.
  mz.place(memory, kLoad);
  // Adding to the word already in memory would give 0x2468 here.
  EXPECT_EQ(memory.read16(base + 0x02), 0x1234);
}

// The good file is a 32-byte header and a 100-byte image, 132 bytes in one page. Each case makes
// one change to it, and the limits follow from those sizes: a header of 0x20 paragraphs is 512
// bytes, a table at 0x90 starts at byte 144, and segment 6 with offset 0x10 names image byte 112.
TEST(MzFile, RejectsMalformedFiles) {
  MzLayout layout;
  layout.image = pattern(100);
  layout.relocations = {{0x0010, 0x0000}};
  const std::vector<uint8_t> good = build_mz(layout);
  // Shows that the unmodified file parses, so each rejection below is due to its one change.
  ASSERT_NO_THROW(MzFile::parse(good));

  struct Case {
    const char* what;
    size_t at;  // word to change, or the size to cut the file to when value is absent
    // Negative stands for absent, which no 16-bit word value can be.
    int value;
    const char* message;
  };
  // Length 27 is one byte less than the fixed fields need. A relocated word at offset 99 starts on
  // the last image byte and would end outside it.
  const Case cases[] = {
      {"too short", 27, -1, "too short for an MZ header"},
      {"signature", 0x00, 0x4550, "not an MZ executable (signature 0x4550)"},
      {"last page count", 0x02, 512, "more than a page"},
      {"no pages", 0x04, 0, "page count is 0"},
      {"truncated", good.size() - 1, -1, "truncated"},
      {"header shorter than its fields", 0x08, 1, "shorter than the fixed fields"},
      {"header past the end", 0x08, 0x20, "longer than the"},
      {"relocation table past the end", 0x18, 0x0090, "runs past the end of the file"},
      {"relocation outside the image", 0x1E, 0x0006, "lies outside the 100-byte load image"},
      {"relocation on the last byte", 0x1C, 99, "relocation item 0 at 0000:0063"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    if (c.value < 0) {
      file.resize(c.at);
    } else {
      put_word(file, c.at, static_cast<uint16_t>(c.value));
    }
    // The message is checked as well as the throw, so a file turned down for a different reason
    // still fails its case. An exception not derived from std::runtime_error escapes and fails the
    // test.
    try {
      MzFile::parse(file);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The process id and test name in the directory name keep tests that run at the same time out of
// each other's files. TearDown deletes the directory with everything written to it.
class MzFileOnDisk : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("vgw_mz_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
};

TEST_F(MzFileOnDisk, ReadsTheImageAndItsSymbols) {
  MzLayout layout;
  layout.image = pattern(0x700);
  const std::vector<uint8_t> file = build_mz(layout);
  const std::string path = write("VGW1024.EXE", std::string(file.begin(), file.end()));
  // nm -C -S prints a size column for sized symbols only; undefined ones have no address.
  write("VGW1024.sym",
        "00000000 T vgw_driver_header\n"
        "00000100 t vgw::draw(short, short)\n"
        "000004f0 00000040 B vgw::g_driver\n"
        "00000530 00000002 b counter\n"
        "         U memcpy\n"
        "00000600 B __stack_top\n");

  const MzFile mz = MzFile::read(path);
  EXPECT_EQ(mz.load_image, layout.image);
  EXPECT_EQ(mz.symbols.size(), 5u);
  EXPECT_EQ(mz.symbol("vgw::g_driver"), 0x4F0u);
  EXPECT_EQ(mz.symbol_size("vgw::g_driver"), 0x40u);
  EXPECT_EQ(mz.symbol("vgw::draw(short, short)"), 0x100u);
  // This line has no size column, so the size is the distance to vgw::g_driver: 0x4F0 - 0x100 =
  // 0x3F0. The name itself contains a space and must be kept whole.
  EXPECT_EQ(mz.symbol_size("vgw::draw(short, short)"), 0x3F0u);  // up to the next symbol
  // The highest symbol has no successor to measure to, so its size is 0 and not the 0x100 bytes
  // left in the image.
  EXPECT_EQ(mz.symbol_size("__stack_top"), 0u);
  EXPECT_EQ(mz.symbols.count("memcpy"), 0u);
  EXPECT_THROW(mz.symbol("memcpy"), std::out_of_range);
}

TEST_F(MzFileOnDisk, ErrorsNameThePath) {
  const std::string missing = (dir / "NONE.EXE").string();
  // 64 bytes are enough for the fixed header fields, so parsing gets as far as the signature.
  const std::string bad = write("BAD.EXE", std::string(64, 'x'));
  for (const auto& [path, problem] : {std::pair{missing, std::string("cannot open")},
                                      std::pair{bad, std::string("not an MZ executable")}}) {
    try {
      MzFile::read(path);
      ADD_FAILURE() << path << " accepted";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 matches only at the start, so the message must begin with the path.
      EXPECT_EQ(std::string(e.what()).rfind(path + ": " + problem, 0), 0u) << e.what();
    }
  }
  // Without a symbol file the image still loads, with no symbols.
  MzLayout layout;
  layout.image = pattern(16);
  const std::vector<uint8_t> file = build_mz(layout);
  // No PLAIN.sym is written to this test's own directory.
  EXPECT_TRUE(
      MzFile::read(write("PLAIN.EXE", std::string(file.begin(), file.end()))).symbols.empty());
}

}  // namespace
