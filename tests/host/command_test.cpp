// The vgw1024 command as a user runs it: results printed, errors with the file
// and line, exit statuses, and the picture files.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CommandRun {
  int status;
  std::string output;  // standard output and standard error together
};

CommandRun run_command(const std::string& arguments) {
  const std::string command = std::string(VGW1024_COMMAND) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The RGB bytes of a PNG the command wrote, rows top to bottom.
std::vector<uint8_t> png_rgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

bool white_at(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t i = (size_t(y) * 1024 + x) * 3;
  return rgb.size() > i + 2 && rgb[i] == 0xFF && rgb[i + 1] == 0xFF && rgb[i + 2] == 0xFF;
}

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class CommandTest : public ::testing::Test {
 protected:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("vgw1024_command_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string script(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(CommandTest, PrintsResultsAndPeekedBytesOnBothBackends) {
  const std::string s = script("state.calls",
                               "data extents zero 4\n"
                               "get_colour\n"
                               "set_colour 0x0107\n"
                               "get_colour\n"
                               "get_extents @extents @extents+2\n"
                               "peek extents 4\n");
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const CommandRun r = run_command("run " + s + " --backend " + backend);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("get_colour -> 15\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("get_colour -> 7\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("extents: ff 03 ff 02\n"), std::string::npos) << r.output;
  }
}

TEST_F(CommandTest, ScriptErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"get_colour\nset_colour\n", ":2: set_colour takes 1 argument words, given 0"},
      {"# comment\n\nfly_away 1\n", ":3: unknown operation 'fly_away'"},
      {"get_extents @nowhere @nowhere\n", ":1: unknown data block 'nowhere'"},
      {"data t cstr \"open\n", ":1: unterminated string"},
      {"set_colour 12q\n", ":1: bad number '12q'"},
      {"data a zero 2\npeek a 3\n", ":2: peek of 3 bytes, but 'a' holds 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = script("bad.calls", c.text);
    const CommandRun r = run_command("run " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(path + c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("driver_entry"), std::string::npos) << "ran before checking the script";
  }
}

TEST_F(CommandTest, UsageErrorsAndHelp) {
  EXPECT_EQ(run_command("").status, 1);
  EXPECT_EQ(run_command("run").status, 1);
  EXPECT_EQ(run_command("run x.calls --backend quantum").status, 1);
  EXPECT_EQ(run_command("run " + (dir_ / "missing.calls").string()).status, 1);
  const CommandRun help = run_command("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--stats"), std::string::npos);
}

TEST_F(CommandTest, StatsCountTheWindowTrafficOfAFullScreenFill) {
  const std::string s = script("fill.calls",
                               "data seg zero 2\n"
                               "data status zero 1\n"
                               "open_display @seg 1 @status\n"
                               "set_window 0 0 1023 767\n"
                               "fill_rect 0 0 1023 767\n");
  const CommandRun r = run_command("run " + s + " --stats");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("stats open_display: instructions"), std::string::npos);
  EXPECT_NE(r.output.find("window reads 0, window writes 98536,"), std::string::npos) << r.output;
  // Whole bytes under OR are written without a read.
  EXPECT_NE(r.output.find("window reads 0, window writes 98304, port writes 4, bank writes 1"),
            std::string::npos)
      << r.output;
}

TEST_F(CommandTest, WritesPictureFrameAndVideoMemory) {
  const std::string s = script("pic.calls",
                               "data seg zero 2\n"
                               "data status zero 1\n"
                               "open_display @seg 1 @status\n"
                               "set_window 0 0 1023 767\n"
                               "set_colour 4\n"
                               "fill_rect 0 0 0 0\n");
  const std::string png = (dir_ / "out.png").string(), frame = (dir_ / "out.frame").string(),
                    vram = (dir_ / "out.vram").string();
  const CommandRun r = run_command("run " + s + " --png " + png + " --frame " + frame + " --vram " + vram);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(std::filesystem::file_size(frame), 786432u);
  EXPECT_EQ(std::filesystem::file_size(vram), 4u * 131072u);
  std::ifstream f(frame, std::ios::binary);
  EXPECT_EQ(f.get(), 4);
  EXPECT_EQ(f.get(), 0);
  std::ifstream p(png, std::ios::binary);
  char sig[8];
  p.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

constexpr const char* kCursorSession =
    "data seg zero 2\n"
    "data status zero 1\n"
    "open_display @seg 1 @status\n"  // 3: the screen was clear already
    "set_window 0 0 1023 767\n"
    "set_colour 4\n"
    "fill_rect 0 0 99 99\n"          // 6: frame 1
    "save_region 0 0 99 99\n"        // 7: only the off-screen area changes
    "place_cursor 1 50 50\n"         // 8: frame 2, the arrow
    "fill_rect 0 0 9 9\n"            // 9: OR again over colour 4, no change
    "place_cursor 0 0 0\n"           // 10: frame 3, the arrow gone
    "get_colour\n";                  // 11

TEST_F(CommandTest, FramesAfterEveryCallThatChangedTheScreen) {
  const std::string s = script("cursor.calls", kCursorSession);
  const std::filesystem::path frames = dir_ / "frames";
  std::filesystem::create_directories(frames);
  std::ofstream(frames / "frame-00009.png") << "from an earlier run";
  std::ofstream(frames / "notes.txt") << "the user's own";
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const CommandRun r = run_command("run " + s + " --backend " + backend + " --frames " + frames.string());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("3 frames written to " + frames.string()), std::string::npos) << r.output;
    EXPECT_EQ(file_text(frames / "frames.txt"),
              "frame-00001.png  " + s + ":6  fill_rect 0 0 99 99\n"
              "frame-00002.png  " + s + ":8  place_cursor 1 50 50\n"
              "frame-00003.png  " + s + ":10  place_cursor 0 0 0\n");
    EXPECT_FALSE(std::filesystem::exists(frames / "frame-00004.png"));
    EXPECT_FALSE(std::filesystem::exists(frames / "frame-00009.png"));
    EXPECT_TRUE(std::filesystem::exists(frames / "notes.txt"));
    EXPECT_FALSE(white_at(png_rgb((frames / "frame-00001.png").string()), 50, 50));
    EXPECT_TRUE(white_at(png_rgb((frames / "frame-00002.png").string()), 50, 50));  // the hot spot
    EXPECT_FALSE(white_at(png_rgb((frames / "frame-00003.png").string()), 50, 50));
  }
}

TEST_F(CommandTest, FramesEveryNCallsEndWithTheLast) {
  const std::string s = script("cursor.calls", kCursorSession);
  const std::filesystem::path frames = dir_ / "every";
  const CommandRun r = run_command("run " + s + " --frames " + frames.string() + " --frames-every 4");
  ASSERT_EQ(r.status, 0) << r.output;
  // Nine calls: after the 4th, the 8th and the last.
  EXPECT_EQ(file_text(frames / "frames.txt"),
            "frame-00001.png  " + s + ":6  fill_rect 0 0 99 99\n"
            "frame-00002.png  " + s + ":10  place_cursor 0 0 0\n"
            "frame-00003.png  " + s + ":11  get_colour\n");
}

// --adapter: every VESA card shows the cursor session's picture and prints
// its results as the ATI card does; a spelling it does not know is refused.
TEST_F(CommandTest, AdapterChoosesTheCardAndTheSessionLooksAlike) {
  const std::string s = script("cursor.calls", kCursorSession);
  const std::string ati_vram = (dir_ / "ati.vram").string();
  const CommandRun ati = run_command("run " + s + " --vram " + ati_vram);
  ASSERT_EQ(ati.status, 0) << ati.output;
  std::ifstream a(ati_vram, std::ios::binary);
  const std::string ati_bytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  for (const char* card : {"vesa", "vesa:4", "vesa:16:2"}) {
    SCOPED_TRACE(card);
    const std::string vram = (dir_ / "card.vram").string();
    const CommandRun r = run_command("run " + s + " --adapter " + card + " --backend native --vram " + vram);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, r.output.find("vgw1024:")), ati.output.substr(0, ati.output.find("vgw1024:")));
    std::ifstream v(vram, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(v)), std::istreambuf_iterator<char>()) == ati_bytes);
  }
  for (const char* bad : {"ega", "vesa:16:3", "vesa:", "--png"}) {
    SCOPED_TRACE(bad);
    const CommandRun r = run_command("run " + s + " --adapter " + bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("--adapter takes ati, vesa, vesa:GRAN or vesa:GRAN:WINDOWS"), std::string::npos)
        << r.output;
  }
}

TEST_F(CommandTest, FramesOptionErrors) {
  const std::string s = script("cursor.calls", kCursorSession);
  const std::string file = script("not_a_directory", "");
  struct Case {
    std::string arguments, message;
  };
  const Case cases[] = {
      {"run " + s + " --frames", "--frames needs a directory"},
      {"run " + s + " --frames-every 2", "--frames-every needs --frames DIR"},
      {"run " + s + " --frames " + (dir_ / "f").string() + " --frames-every 0", "--frames-every takes"},
      {"run " + s + " --frames " + (dir_ / "f").string() + " --frames-every x", "--frames-every takes"},
      {"run " + s + " --frames " + file, "cannot make the frames directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun r = run_command(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

TEST_F(CommandTest, TheHardcopyIsTheFrameThresholdedAtColourZero) {
  const std::string page = (dir_ / "page.png").string(), frame = (dir_ / "out.frame").string();
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const CommandRun r = run_command("run " + std::string(VGW_EXAMPLES_DIR) + "/hardcopy.calls --backend " +
                                     backend + " --hardcopy " + page + " --frame " + frame);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("hardcopy written to " + page), std::string::npos) << r.output;
    const std::vector<uint8_t> rgb = png_rgb(page);
    const std::vector<uint8_t> colours = file_bytes(frame);
    ASSERT_EQ(colours.size(), 1024u * 768u);
    ASSERT_EQ(rgb.size(), 3 * colours.size());
    size_t black = 0, mismatched = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      const bool printed = rgb[3 * i] == 0 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0;
      const bool blank = rgb[3 * i] == 0xFF && rgb[3 * i + 1] == 0xFF && rgb[3 * i + 2] == 0xFF;
      black += printed;
      mismatched += colours[i] != 0 ? !printed : !blank;
    }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_GT(black, 100000u);  // the board is printed, not an empty page
  }
  // One bit a pixel, greyscale.
  const std::vector<uint8_t> header = file_bytes(page);
  ASSERT_GT(header.size(), 26u);
  EXPECT_EQ(header[24], 1);  // bit depth
  EXPECT_EQ(header[25], 0);  // colour type: greyscale
}

TEST_F(CommandTest, TheHardcopyScriptDrawsTheDemosFrame) {
  const std::string demo = (dir_ / "demo.frame").string(), hardcopy = (dir_ / "hardcopy.frame").string();
  ASSERT_EQ(run_command("run " + std::string(VGW_EXAMPLES_DIR) + "/demo.calls --frame " + demo).status, 0);
  ASSERT_EQ(run_command("run " + std::string(VGW_EXAMPLES_DIR) + "/hardcopy.calls --frame " + hardcopy).status, 0);
  EXPECT_TRUE(file_bytes(demo) == file_bytes(hardcopy))
      << "examples/hardcopy.calls no longer draws what examples/demo.calls does";
}

TEST_F(CommandTest, HardcopyStatsShowOneWindowReadABytePerBand) {
  const std::string s = script("hc.calls",
                               "data seg zero 2\n"
                               "data status zero 1\n"
                               "open_display @seg 1 @status\n");
  const CommandRun r = run_command("run " + s + " --stats --hardcopy " + (dir_ / "p.png").string());
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* band : {"0", "128", "256", "384", "512", "640"}) {
    EXPECT_NE(r.output.find(std::string("stats read_rows ") + band + " (hardcopy): instructions"),
              std::string::npos)
        << r.output;
  }
  size_t bands = 0;
  for (size_t at = 0; (at = r.output.find("window reads 16384, window writes 0,", at)) != std::string::npos; ++at)
    ++bands;
  EXPECT_EQ(bands, 6u) << r.output;
}

TEST_F(CommandTest, AHardcopyNeedsTheScratchBuffer) {
  const std::string s = script("closed.calls", "get_colour\n");
  const CommandRun r = run_command("run " + s + " --hardcopy " + (dir_ / "p.png").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("no ScratchBuffer"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "p.png"));
}

TEST_F(CommandTest, EveryExampleRunsCleanOnTheRealImage) {
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".calls") continue;
    SCOPED_TRACE(entry.path().string());
    const CommandRun r = run_command("run " + entry.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

}  // namespace
