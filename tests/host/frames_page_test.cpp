// The page --frames writes, in a real browser: Debian's headless Chromium
// loads DIR/index.html, steps with the arrow keys, the slider and the play
// button, and must show the frame frames.txt names, with its script line and
// call. Skips, saying why, only where no Chromium can run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

std::string chromium_program() {
  if (const char* env = std::getenv("VGW_CHROMIUM"); env && *env) return env;
  return "chromium";
}

class FramesPage : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("vgw1024_frames_page_" + std::to_string(::getpid()));
  fs::path frames_ = dir_ / "frames";
  std::vector<std::string> lines_;  // frames.txt

  void SetUp() override {
    fs::create_directories(dir_);
    const std::string probe =
        run(chromium_program() + " --headless --no-sandbox --disable-gpu --user-data-dir=" +
            (dir_ / "profile").string() + " --dump-dom about:blank 2>/dev/null");
    if (probe.find("<html") == std::string::npos)
      GTEST_SKIP() << "no headless Chromium runs here ('" << chromium_program()
                   << "'; apt-get install chromium, or bash scripts/setup.sh)";
    // A script whose name needs escaping in the page, and five calls that
    // change the picture.
    const fs::path script = dir_ / "odd \"name\" <b>.calls";
    std::ofstream(script)
        << "data s zero 2\ndata st zero 1\nopen_display @s 1 @st\n"
           "set_window 0 0 1023 767\nset_origin 0 0\nset_colour 7\nfill_rect 300 0 399 99\n"
           "set_colour 4\nfill_rect 0 0 99 99\nset_colour 5\nfill_rect 100 0 199 99\n"
           "set_colour 6\nfill_rect 200 0 299 99\nline 0 200 500 200\n";
    const std::string command = std::string(VGW1024_COMMAND) + " run '" + script.string() +
                                "' --frames " + frames_.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(frames_ / "frames.txt");
    for (std::string l; std::getline(in, l);) lines_.push_back(l);
    ASSERT_EQ(lines_.size(), 5u);  // four rectangles and a line
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The DOM after the page loaded with `fragment` and its timers ran.
  std::string dom(const std::string& fragment) {
    return run(chromium_program() + " --headless --no-sandbox --disable-gpu --user-data-dir=" +
               (dir_ / "profile").string() + " --virtual-time-budget=5000 --dump-dom 'file://" +
               (frames_ / "index.html").string() + "#" + fragment + "' 2>/dev/null");
  }

  static std::string element(const std::string& dom, const std::string& id) {
    const std::regex re("id=\"" + id + "\"[^>]*>([^<]*)<");
    std::smatch m;
    return std::regex_search(dom, m, re) ? m[1].str() : "<none>";
  }

  // Frame n (from 1) as frames.txt names it must be the one on show.
  void expect_shows(const std::string& fragment, size_t n) {
    SCOPED_TRACE(fragment);
    const std::string d = dom(fragment);
    const std::string& line = lines_.at(n - 1);
    const std::string file = line.substr(0, line.find("  "));
    const std::string label = line.substr(line.find("  ") + 2);
    EXPECT_NE(d.find("src=\"" + file + "\" data-frame=\"" + std::to_string(n) + "\""),
              std::string::npos)
        << d.substr(0, 2000);
    // frames.txt's label is the script line, two spaces, then the call.
    const std::string where = label.substr(0, label.find("  "));
    const std::string call = label.substr(label.find("  ") + 2);
    auto html = [](std::string s) {
      s = std::regex_replace(s, std::regex("&"), "&amp;");
      s = std::regex_replace(s, std::regex("<"), "&lt;");
      return std::regex_replace(s, std::regex(">"), "&gt;");
    };
    EXPECT_EQ(element(d, "where"), html(where));
    EXPECT_EQ(element(d, "call"), call);
    EXPECT_EQ(element(d, "counter"), "frame " + std::to_string(n) + " of 5: " + file);
  }
};

TEST_F(FramesPage, StepsWithKeysSliderAndPlay) {
  expect_shows("frame=3", 3);
  expect_shows("frame=3&keys=ArrowRight,ArrowRight,ArrowLeft", 4);
  expect_shows("keys=ArrowLeft", 1);  // no frame before the first
  expect_shows("keys=End,ArrowLeft", 4);
  expect_shows("frame=5&keys=ArrowRight", 5);  // nor after the last
  expect_shows("frame=2&slider=4", 4);
  expect_shows("frame=1&play", 5);  // plays to the end and stops
  // The page names each frame by a relative file name and loads nothing else.
  std::ifstream in(frames_ / "index.html");
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_EQ(page.str().find("http"), std::string::npos);
  EXPECT_EQ(page.str().find(frames_.string()), std::string::npos);
}

}  // namespace
