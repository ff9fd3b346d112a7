// `vgw1024 run --backend dosbox` as a user runs it: the same results as the
// emulated backend, pictures of rows 0 to 511, clear refusals of what it
// cannot show, a driver fault under DOSBox, and a missing dosbox named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/dos/dos_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Fixture giving each test its own scratch directory, made before the body and removed with all
// its contents afterwards, even when an assertion fails. The process id and the test's name both
// go into the path, so tests running at the same time in separate processes do not delete each
// other's files.
class DosboxCommand : public ::testing::Test {
 protected:
  fs::path dir_ =
      fs::temp_directory_path() / ("vgw1024_dosbox_command_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a command is given its path.
    std::ofstream(p) << text;
    return p.string();
  }
  std::string bank0() const { return std::string(VGW_EXAMPLES_DIR) + "/bank0.calls"; }
};

// Reads four bytes, most significant first, without a bounds check: the caller must make sure that
// at + 4 does not pass the end. Bytes 00 00 04 00 give 0x400, or 1024.
uint32_t big_endian32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

// A file that cannot be opened gives an empty vector, not an error, so callers check a size before
// they trust the contents.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cursor across rows 511/512 and a saved region: DOSBox shows the whole
// screen, and every byte of video memory is the emulated VESA card's.
TEST_F(DosboxCommand, PrintsWhatTheEmulatedVesaCardPrintsAndPicturesTheWholeScreen) {
  const std::string script = std::string(VGW_EXAMPLES_DIR) + "/cursor.calls";
  const std::string png = (dir_ / "b.png").string(), frame = (dir_ / "b.frame").string(),
                    vram = (dir_ / "b.vram").string(), emulated_vram = (dir_ / "e.vram").string();
  const dostest::CommandRun dosbox = dostest::run_command(
      "run " + script + " --backend dosbox --png " + png + " --frame " + frame + " --vram " + vram,
      "", false);
  const dostest::CommandRun emulated =
      dostest::run_command("run " + script + " --adapter vesa --vram " + emulated_vram, "", false);
  ASSERT_EQ(dosbox.status, 0) << dosbox.output;
  ASSERT_EQ(emulated.status, 0);
  EXPECT_EQ(dosbox.output, emulated.output);

  const std::vector<uint8_t> bytes = file_bytes(png);
  // The height field ends at byte 23, so this must stop the test before the fixed offsets below
  // are read: 8 bytes of signature, 4 of chunk length and 4 of chunk type put the width at 16.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(big_endian32(bytes, 16), 1024u);  // IHDR width and height
  EXPECT_EQ(big_endian32(bytes, 20), 768u);
  EXPECT_EQ(fs::file_size(frame), 1024u * 768u);
  // Four planes of 128 KB. The picture takes 1024 * 768 / 8 = 98304 bytes of each, so the
  // comparison below also covers memory off the screen. The size check also keeps two empty reads
  // from passing as equal.
  EXPECT_EQ(fs::file_size(vram), 4u * 131072u);
  EXPECT_TRUE(file_bytes(vram) == file_bytes(emulated_vram)) << "video memory differs";
}

TEST_F(DosboxCommand, RefusesOptionsItCannotHonour) {
  for (const char* option : {"--stats", "--adapter vesa"}) {
    SCOPED_TRACE(option);
    const dostest::CommandRun r =
        dostest::run_command("run " + bank0() + " --backend dosbox " + option);
    EXPECT_EQ(r.status, 1);
    // The message names the option without its value: "--adapter vesa" is cut to "--adapter",
    // while "--stats" has no space, so find gives npos and substr keeps it whole.
    const std::string name = std::string(option).substr(0, std::string(option).find(' '));
    EXPECT_NE(r.output.find(name + " is not available with --backend dosbox"), std::string::npos)
        << r.output;
  }
}

TEST_F(DosboxCommand, AFaultUnderDosboxExitsWithTheDriverFaultStatus) {
  const std::vector<uint8_t> planted =
      dostest::image_with_planted_slot(18, {0x0F, 0x09}, true);  // WBINVD
  const fs::path image = dir_ / "PLANTED.EXE";
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(planted.data()),
             static_cast<std::streamsize>(planted.size()));
  const std::string script = write("nop.calls", "get_colour\nno_operation 0 0 0\n");
  const dostest::CommandRun r =
      dostest::run_command("run " + script + " --backend dosbox --image " + image.string());
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("get_colour -> 15"), std::string::npos) << r.output;
  // The match stops before the fault's address, which is left unpinned.
  EXPECT_NE(r.output.find("driver fault: " + script + ": invalid opcode at "), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" in no_operation (slot 18), line 2 (under DOSBox)"), std::string::npos)
      << r.output;
}

TEST_F(DosboxCommand, AMissingDosboxIsNamed) {
  const dostest::CommandRun r = dostest::run_command("run " + bank0() + " --backend dosbox",
                                                     "VGW_DOSBOX=/nonexistent/dosbox");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("dosbox is not installed (looked for '/nonexistent/dosbox')"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("apt-get install dosbox"), std::string::npos) << r.output;
}

}  // namespace
