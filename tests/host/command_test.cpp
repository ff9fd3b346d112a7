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

// A status of -1 means that the pipe could not be opened or that the shell did not exit normally.
// The command's own statuses tested below are 0, 1 and 2, so -1 matches none of them.
struct CommandRun {
  int status;
  std::string output;  // standard output and standard error together
};

// Runs the command through the shell (arguments may redirect); `environment`
// is put before it, e.g. "NAME=value".
CommandRun run_command(const std::string& arguments, const std::string& environment = "") {
  // The redirection comes last, after whatever redirection `arguments` holds, so messages and
  // results land in one pipe in the order they are written. The arguments reach the shell
  // unquoted: a test that passes special characters has to quote them itself, as the
  // escape-sequence option below does.
  const std::string command = environment + (environment.empty() ? "" : " ") + std::string(VGW1024_COMMAND) +
                              " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string out;
  // The pipe is drained to its end before it is closed, so a command with much output is neither
  // blocked nor cut off. Appending by count keeps zero bytes, which the escaping test needs in
  // order to see them.
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The RGB bytes of a PNG the command wrote, rows top to bottom.
std::vector<uint8_t> png_rgb(const std::string& path) {
  // libpng's simplified reader needs the version set before the header is read, and the wanted
  // format set between the header and the pixels. It then converts whatever the file holds,
  // one-bit greyscale included, to three bytes a pixel. A file that cannot be read gives an empty
  // vector, so callers that index the result check its size first.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// The picture is taken to be 1024 pixels wide, three bytes each: (50, 50) starts at (50 * 1024 +
// 50) * 3 = 153750. The size is checked before the bytes, so an empty picture gives false instead
// of a read past the end.
bool white_at(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t i = (size_t(y) * 1024 + x) * 3;
  return rgb.size() > i + 2 && rgb[i] == 0xFF && rgb[i + 1] == 0xFF && rgb[i + 2] == 0xFF;
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// expected text.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode keeps the bytes as they are on disk. A missing file gives an empty vector, so
// comparing two files proves something only after both runs are known to have succeeded.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A directory for each test, named after the process and the running test, so that tests run side
// by side by CTest do not overwrite each other's scripts and pictures. The name is taken while the
// fixture is constructed, when a current test already exists.
class CommandTest : public ::testing::Test {
 protected:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("vgw1024_command_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the command opens it. A second call with the same name replaces the file. The returned path is
  // also what error messages and frame lists are expected to begin with.
  std::string script(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(CommandTest, PrintsResultsAndPeekedBytesOnBothBackends) {
  // The first get_colour shows the colour before any is set, 15. Setting 0x0107 reads back as 7,
  // so the high byte is dropped. The extents go to the two words of one block, the second at
  // @extents+2, and are peeked low byte first: ff 03 is 1023 and ff 02 is 767.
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
  // The message starts at the colon after the file name; the loop puts the script's path before
  // it.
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
      // A value that does not fit is refused, not reduced modulo 65536.
      {"line 1 2 99999999999 4\n", ":1: argument '99999999999' does not fit in a word (-32768 to 65535)"},
      {"get_colour\nmove_to -40000 5\n", ":2: argument '-40000' does not fit in a word (-32768 to 65535)"},
      {"move_to 0 0x10000\n", ":1: argument '0x10000' does not fit in a word (-32768 to 65535)"},
      {"data w words 1 65536\n", ":1: word '65536' does not fit in a word (-32768 to 65535)"},
      {"data w words -32769\n", ":1: word '-32769' does not fit in a word (-32768 to 65535)"},
      {"data b bytes 0x81 256\n", ":1: byte '256' does not fit in a byte (-128 to 255)"},
      {"data b bytes -129\n", ":1: byte '-129' does not fit in a byte (-128 to 255)"},
      {"data b at 0x10000:0 zero 2\n", ":1: far address out of range: '0x10000:0'"},
      {"data b at 0x1000:-1 zero 2\n", ":1: far address out of range: '0x1000:-1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = script("bad.calls", c.text);
    const CommandRun r = run_command("run " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(path + c.message), std::string::npos) << r.output;
    // Several cases have a valid call or data line before the bad one. The run must still stop
    // before the driver is entered, so a script with an error in its last line has no partial
    // effect.
    EXPECT_EQ(r.output.find("driver_entry"), std::string::npos) << "ran before checking the script";
  }
}

TEST_F(CommandTest, TheExtremesOfAWordAndAByteAreTakenOnBothBackends) {
  // Negative values are stored as two's complement, words low byte first: -32768 and 0x8000 both
  // become 00 80, while 65535 and -1 both become ff ff. In bytes, -128 is 80, and 255 and -1 are
  // ff. For the colour just the low four bits count: 65535 gives 15, and -32768, which is 0x8000,
  // gives 0.
  const std::string s = script("extremes.calls",
                               "data w words -32768 65535 -1 0x8000\n"
                               "data b bytes -128 255 -1 0\n"
                               "set_colour 65535\n"
                               "get_colour\n"
                               "set_colour -32768\n"
                               "get_colour\n"
                               "peek w 8\n"
                               "peek b 4\n");
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const CommandRun r = run_command("run " + s + " --backend " + backend);
    EXPECT_EQ(r.status, 0) << r.output;
    // Both results are matched as one string, so their order and the absence of any line between
    // them are checked too.
    EXPECT_NE(r.output.find("get_colour -> 15\nget_colour -> 0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("w: 00 80 ff ff ff ff 00 80\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("b: 80 ff ff 00\n"), std::string::npos) << r.output;
  }
}

// A binary file given as a script, or control bytes in a line, never reach
// the terminal raw: every byte that is not printable is shown as \xNN.
TEST_F(CommandTest, NonPrintableBytesInMessagesAreEscaped) {
  // The length 14 is passed because the text holds a zero byte; without it the string would end
  // after \x7F. The operation name runs up to the space, so the zero byte and the x after it
  // belong to the name the message has to show.
  const std::string path = (dir_ / "binary.calls").string();
  std::ofstream(path, std::ios::binary) << std::string("MZ\x01\xff\x1b[2J\x7f\x00x 1\n", 14);
  const CommandRun r = run_command("run " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(path + ":1: unknown operation 'MZ\\x01\\xFF\\x1B[2J\\x7F\\x00x'"), std::string::npos)
      << r.output;
  // The test holds whether char is signed or not: a byte of 0x80 or more is negative and fails the
  // first bound, or is large and fails the second.
  for (char c : r.output) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c);
  // Printable UTF-8 stays as it is.
  const CommandRun utf8 = run_command("run " + script("utf8.calls", "data t cstr \"\xc3\xa9t\xc3\xa9\" x\n"));
  // The trailing x makes the otherwise valid line an error, so that there is a message to look at.
  EXPECT_NE(utf8.output.find(":1: unexpected text after the statement"), std::string::npos) << utf8.output;
  const CommandRun name = run_command("run " + script("n.calls", "\xc3\xa9t\xc3\xa9 1\n"));
  EXPECT_NE(name.output.find("unknown operation '\xc3\xa9t\xc3\xa9'"), std::string::npos) << name.output;
  // An unknown option is shown escaped too.
  const CommandRun option = run_command("run x.calls '--\x1b[31m'");
  // The single quotes keep the shell from treating the bracket as a file pattern. No x.calls is
  // created in this test, so the complaint about the option must come out even though the script
  // is missing.
  EXPECT_EQ(option.status, 1);
  EXPECT_NE(option.output.find("unknown option --\\x1B[31m"), std::string::npos) << option.output;
}

TEST_F(CommandTest, ReadsTheScriptFromStandardInputOnBothBackends) {
  // A script read through "-" has no path, so its errors carry the name <stdin> with the usual
  // line number. The compile command accepts "-" as well; there the test asks for a successful
  // exit and a non-empty output file, not for particular contents.
  const std::string s = script("stdin.calls", "set_colour 9\nget_colour\n");
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const CommandRun r = run_command("run - --backend " + std::string(backend) + " < " + s);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("get_colour -> 9\n"), std::string::npos) << r.output;
  }
  const CommandRun bad = run_command("run - < " + script("bad.calls", "get_colour\nset_colour 1 2\n"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("<stdin>:2: set_colour takes 1 argument words, given 2"), std::string::npos)
      << bad.output;
  const std::string bin = (dir_ / "stdin.bin").string();
  EXPECT_EQ(run_command("compile - -o " + bin + " < " + s).status, 0);
  EXPECT_FALSE(file_bytes(bin).empty());
}

TEST_F(CommandTest, VersionNamesTheImageSizeAndTheBackends) {
  const CommandRun r = run_command("--version");
  EXPECT_EQ(r.status, 0) << r.output;
  // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
  // starts-with test.
  EXPECT_EQ(r.output.rfind("vgw1024 ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find(" paragraphs\n"), std::string::npos) << r.output;
  // No newline is expected after "native" here, because a machine that has DOSBox may list a
  // further backend. With VGW_DOSBOX pointing at a missing program, the check below includes the
  // newline and so proves that the list ends there.
  EXPECT_NE(r.output.find("backends: emulated, native"), std::string::npos) << r.output;
  // The dosbox backend is listed only where DOSBox is found.
  const CommandRun without = run_command("--version", "VGW_DOSBOX=/nonexistent/dosbox");
  EXPECT_EQ(without.status, 0);
  EXPECT_NE(without.output.find("backends: emulated, native\n"), std::string::npos) << without.output;
  EXPECT_EQ(run_command("--version extra").status, 1);
}

TEST_F(CommandTest, UsageErrorsAndHelp) {
  // Status 1 covers the usage errors: no subcommand, no script, an unknown backend, and a script
  // that cannot be opened. Asking for help is no error and gives 0.
  EXPECT_EQ(run_command("").status, 1);
  EXPECT_EQ(run_command("run").status, 1);
  EXPECT_EQ(run_command("run x.calls --backend quantum").status, 1);
  EXPECT_EQ(run_command("run " + (dir_ / "missing.calls").string()).status, 1);
  const CommandRun help = run_command("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--stats"), std::string::npos);
}

// Interrupts during the calls: the same results as without; a handler that
// needs more stack than the driver leaves is a driver fault naming the call.
TEST_F(CommandTest, InjectedInterrupts) {
  const std::string pads = script("pads.calls",
                                  "data seg zero 2\ndata status zero 1\n"
                                  "open_display @seg 1 @status\nset_window 0 0 1023 767\n"
                                  "set_colour 14\npad 512 384 60 20 1\nget_colour\n");
  // The run without interrupts has to succeed first, otherwise a failure further down would say
  // nothing about the interrupts.
  const CommandRun plain = run_command("run " + pads);
  ASSERT_EQ(plain.status, 0) << plain.output;
  const CommandRun interrupted = run_command("run " + pads + " --interrupts 397 --stats");
  ASSERT_EQ(interrupted.status, 0) << interrupted.output;
  EXPECT_NE(interrupted.output.find("get_colour -> 14"), std::string::npos) << interrupted.output;
  // The comma after the 0 ends the number, so a longer run such as 05 or 0 followed by more digits
  // would not match.
  EXPECT_NE(interrupted.output.find(", longest run with IF clear 0,"), std::string::npos);
  EXPECT_EQ(interrupted.output.find("longest run with IF clear 1"), std::string::npos);

  // The handler's 800 bytes do not fit on the driver's private stack during the pad call. Status 2
  // sets a driver fault apart from the 1 of a refused script or option.
  const CommandRun deep = run_command("run " + pads + " --interrupts 397 --interrupt-stack 800");
  EXPECT_EQ(deep.status, 2) << deep.output;
  EXPECT_NE(deep.output.find("driver fault: " + pads + ":6: slot 21 (pad) words ["), std::string::npos)
      << deep.output;
  EXPECT_NE(deep.output.find("private stack overflow"), std::string::npos) << deep.output;
  EXPECT_NE(deep.output.find("in the injected interrupt's handler (it pushes 800 bytes), taken at "),
            std::string::npos)
      << deep.output;

  // The handler and its vector are not the host's to place data on.
  const std::string on_handler = script("on_handler.calls", "data x at 0x00B0:0x0010 bytes 1\nget_colour\n");
  EXPECT_EQ(run_command("run " + on_handler).status, 0);
  // The block lies at linear address 0xB00 + 0x10 = 0xB10. The same script has just run with
  // status 0 without interrupts, so the refusal can come only from the handler being installed.
  const CommandRun refused = run_command("run " + on_handler + " --interrupts 100");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("overlaps the interrupt handler or its vector"), std::string::npos) << refused.output;

  // These are a zero or missing interval, handler stack sizes that are refused, a stack size
  // without --interrupts, and backends that cannot be interrupted. One case puts the backend
  // before the interrupts, so the check may not depend on the order of the options.
  for (const char* bad : {"--interrupts 0", "--interrupts", "--interrupts 10 --interrupt-stack 7",
                          "--interrupts 10 --interrupt-stack 2050", "--interrupt-stack 512",
                          "--interrupts 10 --backend native", "--backend dosbox --interrupts 10"}) {
    const CommandRun r = run_command("run " + pads + " " + bad);
    EXPECT_EQ(r.status, 1) << bad << ": " << r.output;
    EXPECT_NE(r.output.find("interrupt"), std::string::npos) << bad << ": " << r.output;
  }
}

TEST_F(CommandTest, StatsCountTheWindowTrafficOfAFullScreenFill) {
  // The screen has 1024 * 768 pixels, eight to a byte, which makes 98304 bytes. The fill is
  // expected to write exactly that many, so each screen byte is written once for all four planes
  // together.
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
  // The frame is one byte a pixel, 1024 * 768 = 786432. The video memory file is four planes of
  // 128 KB each, off-screen area included.
  EXPECT_EQ(std::filesystem::file_size(frame), 786432u);
  EXPECT_EQ(std::filesystem::file_size(vram), 4u * 131072u);
  std::ifstream f(frame, std::ios::binary);
  // Rectangle corners are inclusive, so fill_rect 0 0 0 0 draws a single pixel: the first byte is
  // colour 4 and its neighbour is still 0.
  EXPECT_EQ(f.get(), 4);
  EXPECT_EQ(f.get(), 0);
  std::ifstream p(png, std::ios::binary);
  char sig[8];
  p.read(sig, 8);
  // A PNG file starts with a byte that is not text, followed by the letters PNG, hence the offset
  // of one.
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
  // A numbered picture left from a longer run would look like part of this one, so it must go,
  // while a file the command did not name itself must stay. The second backend runs in the
  // directory the first one filled, so replacing earlier frames is covered too.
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
    // The point lies inside the filled square, so it has colour 4 before the arrow is placed. It
    // must turn white under the arrow and lose the white again when the cursor is removed.
    EXPECT_FALSE(white_at(png_rgb((frames / "frame-00001.png").string()), 50, 50));
    EXPECT_TRUE(white_at(png_rgb((frames / "frame-00002.png").string()), 50, 50));  // the hot spot
    EXPECT_FALSE(white_at(png_rgb((frames / "frame-00003.png").string()), 50, 50));
  }
}

TEST_F(CommandTest, FramesEveryNCallsEndWithTheLast) {
  const std::string s = script("cursor.calls", kCursorSession);
  const std::filesystem::path frames = dir_ / "every";
  // The directory is not created beforehand, so the command has to make it. With an interval,
  // frames follow the count of calls and not changes on the screen: the last one is written after
  // get_colour, which draws nothing.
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
  // This run, with the default card and backend, is the reference for the VESA runs, which use the
  // native backend.
  const CommandRun ati = run_command("run " + s + " --vram " + ati_vram);
  ASSERT_EQ(ati.status, 0) << ati.output;
  std::ifstream a(ati_vram, std::ios::binary);
  const std::string ati_bytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  for (const char* card : {"vesa", "vesa:4", "vesa:16:2"}) {
    SCOPED_TRACE(card);
    const std::string vram = (dir_ / "card.vram").string();
    const CommandRun r = run_command("run " + s + " --adapter " + card + " --backend native --vram " + vram);
    ASSERT_EQ(r.status, 0) << r.output;
    // The comparison stops at the first "vgw1024:", since the runs are given different --vram
    // paths. If that text is absent, find gives npos and substr returns the whole output.
    EXPECT_EQ(r.output.substr(0, r.output.find("vgw1024:")), ati.output.substr(0, ati.output.find("vgw1024:")));
    std::ifstream v(vram, std::ios::binary);
    // The whole buffers are compared inside EXPECT_TRUE, so a difference does not print half a
    // megabyte of binary data.
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(v)), std::istreambuf_iterator<char>()) == ati_bytes);
  }
  // An unknown card, a window count of three, an empty granularity, and an option name standing
  // where the value belongs. The last must be taken as a bad value and not as the start of the
  // next option.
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
  // An ordinary file occupies this path, so a directory of that name cannot be made.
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
    // Both sizes are asserted, not just expected, because the loop indexes the two buffers
    // together: one colour byte for every three RGB bytes.
    ASSERT_EQ(colours.size(), 1024u * 768u);
    ASSERT_EQ(rgb.size(), 3 * colours.size());
    size_t black = 0, mismatched = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      // Black and white are tested separately, so a grey or coloured pixel is neither printed nor
      // blank and counts as a mismatch whatever the frame holds. Any colour but 0 must be black on
      // the page.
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
  // In a PNG the 8-byte signature is followed by the header chunk's length, type, width and
  // height, four bytes each. That puts the bit depth at offset 8 + 16 = 24 and the colour type at
  // 25. The page read here is the one the native backend wrote last.
  ASSERT_GT(header.size(), 26u);
  EXPECT_EQ(header[24], 1);  // bit depth
  EXPECT_EQ(header[25], 0);  // colour type: greyscale
}

TEST_F(CommandTest, TheHardcopyScriptDrawsTheDemosFrame) {
  const std::string demo = (dir_ / "demo.frame").string(), hardcopy = (dir_ / "hardcopy.frame").string();
  // Both runs must succeed before the files are compared, since two missing files would both read
  // as empty and be equal.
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
  // The page is read in six bands of 128 rows, named by their first row. A row is 1024 / 8 = 128
  // bytes, so a band takes 128 * 128 = 16384 window reads, one a byte and not one for each plane.
  for (const char* band : {"0", "128", "256", "384", "512", "640"}) {
    EXPECT_NE(r.output.find(std::string("stats read_rows ") + band + " (hardcopy): instructions"),
              std::string::npos)
        << r.output;
  }
  size_t bands = 0;
  // The search resumes one character after each match, so the same match is not found again. The
  // count must be exactly six, so no other call in the run may show the same traffic.
  for (size_t at = 0; (at = r.output.find("window reads 16384, window writes 0,", at)) != std::string::npos; ++at)
    ++bands;
  EXPECT_EQ(bands, 6u) << r.output;
}

TEST_F(CommandTest, AHardcopyNeedsTheScratchBuffer) {
  // The script never calls open_display, so there is no buffer to read the rows through. The
  // command must then fail with status 1 and leave no picture behind.
  const std::string s = script("closed.calls", "get_colour\n");
  const CommandRun r = run_command("run " + s + " --hardcopy " + (dir_ / "p.png").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("no ScratchBuffer"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "p.png"));
}

TEST_F(CommandTest, EveryExampleRunsCleanOnTheRealImage) {
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    // The directory may hold other files, so the extension decides what is run. A new example
    // script is picked up without any change here.
    if (entry.path().extension() != ".calls") continue;
    SCOPED_TRACE(entry.path().string());
    const CommandRun r = run_command("run " + entry.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

}  // namespace
