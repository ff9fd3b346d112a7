// The vgw1024 command as a user runs it: results printed, errors with the file
// and line, exit statuses, and the picture files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

TEST_F(CommandTest, EveryExampleRunsCleanOnTheRealImage) {
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".calls") continue;
    SCOPED_TRACE(entry.path().string());
    const CommandRun r = run_command("run " + entry.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

}  // namespace
