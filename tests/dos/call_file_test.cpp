// Call files, as `vgw1024 compile` writes them for VGWHOST: the bytes of each
// statement, the data blocks where the emulated host puts them, and errors
// with the file and line.
#include "host/calls/call_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/backends/session.hpp"
#include "tests/dos/dos_test_support.hpp"

namespace {

// Compares the whole file, so a change in the width or order of a field shows up here. Words are
// stored low byte first: the magic 0xA55B becomes 5B A5. Every record but the closing 'E' carries
// its script line, as 3, 0 for get_extents, and names follow their length.
TEST(CallFile, EncodesEachStatementInScriptOrder) {
  const host::CallScript script = host::parse_call_script(
      "data a bytes 1 2 3\n"
      "get_colour\n"
      "get_extents @a @a+2\n"
      "peek a 3\n"
      "peekptr a 65536\n"
      "get_scratch_buffer\n",
      "t.calls");
  const std::vector<uint8_t> bytes = host::compile_call_file(script, 0xA55B);
  // In the get_extents record the pointers @a and @a+2 become four argument words, 0, 0x1A, 0 and
  // 0x1C. The word 0x05 before them has bits 0 and 2 set, one for each segment word.
  const std::vector<uint8_t> expected = {
      'V', 'G', 'W', 'C', 1, 0, 0x5B, 0xA5, 0x10, 0, 0, 0, 0, 0, 0,
      0,                                  // header, info block at 0x10
      'D', 1, 0, 0x1A, 0, 3, 0, 1, 2, 3,  // a at 0x1A, after the info block
      'C', 7, 0, 1, 2, 0, 0, 0, 10, 'g', 'e', 't', '_', 'c', 'o', 'l', 'o', 'u', 'r',
      // Two pointers: their segment words (0 and 2) marked, offsets 0x1A and 0x1C.
      'C', 6, 4, 0, 3, 0, 0x05, 0, 0, 0, 0x1A, 0, 0, 0, 0x1C, 0, 11, 'g', 'e', 't', '_', 'e', 'x',
      't', 'e', 'n', 't', 's', 'P', 4, 0, 0x1A, 0, 3, 0, 1, 'a', 'Q', 5, 0, 0x1A, 0, 0, 0, 1,
      'a',  // a count of 65,536 is written as 0
      'C', 4, 0, 3, 6, 0, 0, 0, 18, 'g', 'e', 't', '_', 's', 'c', 'r', 'a', 't', 'c', 'h', '_', 'b',
      'u', 'f', 'f', 'e', 'r', 'E'};
  EXPECT_EQ(bytes, expected);
}

// The layout is worked out from the script alone, while the session really places each block.
// Blocks go in one after another, so the loop must keep script order: a block placed early or late
// would shift those after it.
TEST(CallFile, PlacesBlocksWhereTheEmulatedHostDoes) {
  // Odd sizes, so that word alignment matters, and one large block.
  const host::CallScript script = host::parse_call_script(
      "data a bytes 1\n"
      "data b cstr \"odd\"\n"
      "data c zero 30000\n"
      "data d counted \"xy\"\n"
      "data e words 1 2 3\n",
      "t.calls");
  const host::DataLayout layout = host::lay_out_data(script);
  host::SessionOptions options;
  options.backend = host::BackendKind::native;
  host::Session session(options);
  EXPECT_EQ(layout.info_offset, session.info_block().offset);
  for (const host::Statement& st : script.statements) {
    SCOPED_TRACE(st.name);
    EXPECT_EQ(layout.offsets.at(st.name), session.place(st.bytes, st.name).offset);
  }
}

TEST(CallFile, ABlockBeyondTheDataAreaNamesItsLine) {
  const host::CallScript script = host::parse_call_script(
      "data a zero 32768\n"
      "get_colour\n"
      "data b zero 32768\n",
      "big.calls");
  try {
    host::compile_call_file(script);
    FAIL() << "compiled a script whose data does not fit";
  } catch (const host::ScriptError& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find("big.calls:3: host data area full"), std::string::npos)
        << e.what();
  }
}

class CompileCommand : public ::testing::Test {
 protected:
  // The process id and the test name keep tests that run at the same time out of each other's
  // directory.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("vgw1024_compile_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // command reads it.
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(CompileCommand, WritesTheCallFileOfTheScript) {
  const std::string script = std::string(VGW_EXAMPLES_DIR) + "/bank0.calls";
  const std::string out = (dir_ / "BANK0.BIN").string();
  const dostest::CommandRun r =
      dostest::run_command("compile " + script + " -o " + out + " --magic 0");
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(out, std::ios::binary);
  // Stream buffer iterators take every byte, white space included. The extra parentheses keep this
  // from being parsed as a function declaration.
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  EXPECT_EQ(written, host::compile_call_file(host::read_call_script(script), 0));
}

TEST_F(CompileCommand, RefusesBadScriptsAndCommandLines) {
  const std::string bad = write("bad.calls", "get_colour\nset_colour\n");
  const dostest::CommandRun r =
      dostest::run_command("compile " + bad + " -o " + (dir_ / "X.BIN").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(bad + ":2: set_colour takes 1 argument words, given 0"),
            std::string::npos)
      << r.output;
  // The first statement is good and the second fails, yet no output file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "X.BIN"));
  EXPECT_EQ(dostest::run_command("compile " + bad).status, 1);  // no -o
  EXPECT_EQ(dostest::run_command("compile -o x.bin").status, 1);
  EXPECT_EQ(dostest::run_command("compile " + bad + " -o x --magic many").status, 1);
}

}  // namespace
