// DOS's file services and overlay loader over named host files: DOS's own
// results and error codes.
#include "machine/dos_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/memory.hpp"

namespace machine {
namespace {

class DosFilesTest : public ::testing::Test {
 protected:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("vgw1024_dos_files_" + std::to_string(::getpid()));
  Memory memory;
  DosFiles files{memory};

  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A zero-terminated name at 2000:0000.
  void name(const std::string& n) {
    for (size_t i = 0; i <= n.size(); ++i)
      memory.write8(linear(0x2000, static_cast<uint16_t>(i)), i < n.size() ? n[i] : 0);
  }
  std::string host_file(const std::string& n, const std::vector<uint8_t>& bytes) {
    const std::string p = (dir_ / n).string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p;
  }
};

TEST_F(DosFilesTest, CreateWriteReadBack) {
  const std::string path = (dir_ / "out.log").string();
  files.attach("SESSION.LOG", path);
  name("session.log");  // names are compared without regard to case
  const DosFiles::Reply h = files.create(0x2000, 0);
  ASSERT_FALSE(h.carry);
  EXPECT_EQ(h.ax, 5);  // the first handle past the five standard devices
  for (uint16_t i = 0; i < 6; ++i) memory.write8(linear(0x3000, i), static_cast<uint8_t>('a' + i));
  EXPECT_EQ(files.write(h.ax, 0x3000, 0, 4).ax, 4);
  EXPECT_EQ(files.write(h.ax, 0x3000, 4, 2).ax, 2);
  EXPECT_FALSE(files.commit(h.ax).carry);
  EXPECT_FALSE(files.close(h.ax).carry);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcdef");

  const DosFiles::Reply r = files.open(0x2000, 0, 0);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(files.read(r.ax, 0x4000, 0, 4).ax, 4);
  EXPECT_EQ(files.read(r.ax, 0x4000, 4, 10).ax, 2);  // what is left
  EXPECT_EQ(files.read(r.ax, 0x4000, 6, 10).ax, 0);  // the end of the file
  EXPECT_EQ(memory.read8(linear(0x4000, 5)), 'f');
  const DosFiles::Reply denied = files.write(r.ax, 0x3000, 0, 1);  // opened for reading
  EXPECT_TRUE(denied.carry);
  EXPECT_EQ(denied.ax, DosFiles::kErrorAccessDenied);
}

TEST_F(DosFilesTest, ErrorCodes) {
  name("NOWHERE.EXE");
  EXPECT_EQ(files.open(0x2000, 0, 0).ax, DosFiles::kErrorFileNotFound);
  EXPECT_TRUE(files.open(0x2000, 0, 0).carry);
  EXPECT_EQ(files.create(0x2000, 0).ax, DosFiles::kErrorAccessDenied);
  EXPECT_EQ(files.open(0x2000, 0, 3).ax, DosFiles::kErrorBadAccessCode);
  EXPECT_EQ(files.close(9).ax, DosFiles::kErrorBadHandle);
  EXPECT_EQ(files.read(9, 0, 0, 1).ax, DosFiles::kErrorBadHandle);
  EXPECT_EQ(files.write(9, 0, 0, 1).ax, DosFiles::kErrorBadHandle);
  memory.write16(linear(0x2100, 0), 0x5000);
  memory.write16(linear(0x2100, 2), 0x5000);
  EXPECT_EQ(files.load_overlay(0x2000, 0, 0x2100, 0).ax, DosFiles::kErrorFileNotFound);
  files.attach("NOWHERE.EXE", host_file("text.exe", std::vector<uint8_t>(40, 'x')));
  EXPECT_EQ(files.load_overlay(0x2000, 0, 0x2100, 0).ax, DosFiles::kErrorBadFormat);
  // Fifteen handles at most, 5 to 19.
  files.attach("NOWHERE.EXE", host_file("n", {1}));
  for (int i = 0; i < 15; ++i) EXPECT_FALSE(files.open(0x2000, 0, 0).carry);
  EXPECT_EQ(files.open(0x2000, 0, 0).ax, DosFiles::kErrorTooManyOpenFiles);
}

// 4B03h: the load image (after a header of two paragraphs) at the segment
// given, each relocated word increased by the factor.
TEST_F(DosFilesTest, OverlayLoadRelocates) {
  std::vector<uint8_t> mz(32 + 6, 0);
  mz[0] = 'M', mz[1] = 'Z';
  mz[2] = static_cast<uint8_t>(mz.size());  // bytes in the last page
  mz[4] = 1;                                // pages
  mz[6] = 1;                                // one relocation
  mz[8] = 2;                                // header paragraphs
  mz[0x18] = 0x1C;                          // relocation table
  mz[0x1C] = 2;                             // item: offset 2, segment 0
  const uint8_t image[6] = {0xAA, 0xBB, 0x34, 0x12, 0xCC, 0xDD};
  std::copy(std::begin(image), std::end(image), mz.begin() + 32);
  files.attach("D.EXE", host_file("d.exe", mz));
  name("D.EXE");
  memory.write16(linear(0x2100, 0), 0x5000);
  memory.write16(linear(0x2100, 2), 0x0100);
  const DosFiles::Reply r = files.load_overlay(0x2000, 0, 0x2100, 0);
  ASSERT_FALSE(r.carry) << r.ax;
  EXPECT_EQ(memory.read8(linear(0x5000, 0)), 0xAA);
  EXPECT_EQ(memory.read16(linear(0x5000, 2)), 0x1334);
  EXPECT_EQ(memory.read8(linear(0x5000, 5)), 0xDD);
  EXPECT_EQ(memory.read8(linear(0x5000, 6)), 0);  // nothing past the load image
}

}  // namespace
}  // namespace machine
