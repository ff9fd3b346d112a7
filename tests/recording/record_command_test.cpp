// vgw1024 run --record and vgw1024 decode as a user runs them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "tests/recording/recording_support.hpp"

namespace {

// What one run of the command left behind. A status of -1 means there is no exit code to report:
// popen failed, or the process did not exit normally, for instance because a signal ended it.
struct CommandRun {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// The pipe from popen carries only standard output, so the shell sends standard error to
// stderr.txt in dir. Each run overwrites that file, which is why its text is copied into the
// result.
CommandRun run(const std::string& arguments, const rectest::TempDir& dir) {
  const std::string err_path = (dir / "stderr.txt").string();
  const std::string command = std::string(VGW1024_COMMAND) + " " + arguments + " 2>" + err_path;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "", "popen failed"};
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // pclose waits for the command to end, so stderr.txt is complete when it is read below.
  const int status = pclose(pipe);
  const std::vector<uint8_t> err = rectest::file_bytes(err_path);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, std::string(err.begin(), err.end())};
}

TEST(RecordCommand, RecordDecodeReplay) {
  rectest::TempDir dir;
  const std::string demo = std::string(VGW_EXAMPLES_DIR) + "/fonts.calls";
  const std::string rec = (dir / "fonts.rec").string(), calls = (dir / "fonts2.calls").string();
  // The unrecorded run is the yardstick: its output is compared with both later runs, its a.frame
  // with the replay's b.frame.
  const CommandRun plain = run("run " + demo + " --frame " + (dir / "a.frame").string(), dir);
  const CommandRun recorded = run("run " + demo + " --record " + rec, dir);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_EQ(recorded.out, plain.out);
  const CommandRun decoded = run("decode " + rec + " -o " + calls, dir);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_NE(decoded.err.find("calls decoded to " + calls), std::string::npos);
  const CommandRun replay = run("run " + calls + " --frame " + (dir / "b.frame").string(), dir);
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, plain.out);  // fonts.calls peeks nothing: every line is a call's
  EXPECT_TRUE(rectest::file_bytes(dir / "a.frame") == rectest::file_bytes(dir / "b.frame"));

  // Cut short: the calls before the cut, the offset named, exit status 1.
  const std::vector<uint8_t> whole = rectest::file_bytes(rec);
  // The temporary stream closes at the end of this statement, so cut.rec is written out before
  // decode opens it. Dropping 3 bytes leaves the last record incomplete rather than absent.
  std::ofstream(dir / "cut.rec", std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()),
             static_cast<std::streamsize>(whole.size() - 3));
  const CommandRun cut = run("decode " + (dir / "cut.rec").string() + " -o " + calls, dir);
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("stopped at byte offset "), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("the recording ends inside a record"), std::string::npos) << cut.err;
  EXPECT_EQ(run("run " + calls, dir).status, 0);
}

TEST(RecordCommand, Refusals) {
  rectest::TempDir dir;
  const std::string demo = std::string(VGW_EXAMPLES_DIR) + "/fonts.calls";
  struct Case {
    std::string arguments;
    const char* says;
  };
  // Each row pairs arguments with a fragment of the expected message. The row that decodes
  // fonts.calls names a file that exists, so it is refused for its contents, not for failing to
  // open.
  const Case cases[] = {
      {"decode", "decode needs a recording"},
      {"decode " + (dir / "none.rec").string(), "cannot open"},
      {"decode " + demo, "not a VGWREC recording"},
      {"run " + demo + " --backend native --record x.rec", "--record needs the emulated or dosbox"},
      {"run " + demo + " --record", "--record needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun r = run(c.arguments, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
