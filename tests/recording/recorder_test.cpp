// VGWREC.EXE in the driver's place on the emulated backend: the host sees
// exactly what the driver gives it, the recording holds every call with the
// host memory it read and what came back, and the decoded script plays the
// same session again on both backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "host/recording/recording.hpp"
#include "host/recording/recording_script.hpp"
#include "host/calls/script_runner.hpp"
#include "tests/recording/recording_support.hpp"

namespace {

using rectest::Played;

host::Recording recording_of(const std::filesystem::path& log) {
  return host::parse_recording(rectest::file_bytes(log));
}

class ExampleSession : public ::testing::TestWithParam<const char*> {};

// Recording changes nothing the host sees; the decoded recording, played on
// the native build and on the real image, gives the same results and screen.
TEST_P(ExampleSession, RecordsWithoutChangeAndReplaysExactly) {
  rectest::TempDir dir;
  const host::CallScript script = rectest::example(GetParam());
  const Played plain = rectest::play(script);
  const Played recorded = rectest::play_recorded(script, (dir / "session.log").string());
  EXPECT_EQ(recorded.results, plain.results);
  EXPECT_TRUE(recorded.vram == plain.vram);
  EXPECT_EQ(recorded.guard_records, 0u);
  EXPECT_EQ(recorded.dos_output, plain.dos_output);

  const host::Recording rec = recording_of(dir / "session.log");
  ASSERT_FALSE(rec.damage_offset) << rec.damage;
  const std::string text = host::recording_to_script(rec, "session.log");
  const host::CallScript decoded = host::parse_call_script(text, "decoded.calls");
  for (host::BackendKind kind : {host::BackendKind::native, host::BackendKind::emulated}) {
    host::SessionOptions options;
    options.backend = kind;
    const Played replay = rectest::play(decoded, options);
    EXPECT_EQ(replay.results, plain.results) << "backend " << static_cast<int>(kind);
    EXPECT_TRUE(replay.vram == plain.vram) << "backend " << static_cast<int>(kind);
    EXPECT_EQ(replay.guard_records, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSession,
                         ::testing::Values("demo.calls", "cursor.calls", "fonts.calls",
                                           "hardcopy.calls", "bank0.calls"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

// The host's environment and the injected interrupts' handler share DOS's low
// memory: recording under interrupts changes nothing the host sees either.
TEST(Recorder, RecordsUnderInjectedInterrupts) {
  rectest::TempDir dir;
  const host::CallScript script = rectest::example("cursor.calls");
  host::SessionOptions options;
  options.interrupts = {397, 512};
  const Played plain = rectest::play(script, options);
  const Played recorded = rectest::play_recorded(script, (dir / "session.log").string(), false, options);
  EXPECT_EQ(recorded.results, plain.results);
  EXPECT_TRUE(recorded.vram == plain.vram);
  EXPECT_EQ(recorded.guard_records, 0u);
  const host::Recording rec = recording_of(dir / "session.log");
  EXPECT_FALSE(rec.damage_offset) << rec.damage;
}

const host::RecordedRegion& only_read(const host::RecordedCall& c) {
  EXPECT_EQ(c.read.size(), 1u) << "slot " << int(c.slot);
  return c.read.at(0);
}

std::vector<uint8_t> bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Strings to their limits, the escape string's second byte, point lists to
// their (0, 0) end, bitmaps of R x B bytes; the status byte, the segment, the
// extents, the descriptor and its bitmap.
TEST(Recorder, RecordsWhatEachOperationReadsAndReturns) {
  rectest::TempDir dir;
  const host::CallScript script = host::parse_call_script(
      "data s cstr \"ABCDEFG\"\n"
      "data c counted \"HI\"\n"
      "data esc bytes 0 0xFF\n"
      "data pts words 10 10 1 1 0 0 5 5\n"
      "data bm bytes 0xFF 0x81 0x81 0xFF\n"
      "data seg zero 2\n"
      "data st zero 1\n"
      "data desc zero 6\n"
      "data ext zero 4\n"
      "open_display @seg 4 @st\n"
      "get_extents @ext @ext+2\n"
      "text_cstr 3 @s 10 10\n"
      "text_cstr 100 @s 10 30\n"
      "text @c 20 20\n"
      "stroke_text @esc 0 0 1\n"
      "plot_points 4 @pts\n"
      "blit_bitmap @bm 2 2 30 30 15 1 0\n"
      "set_colour 15\n"
      "fill_rect 0 0 7 0\n"
      "read_rows 0 2 @desc\n"
      "get_scratch_buffer\n",
      "regions.calls");
  const Played plain = rectest::play(script);
  const Played recorded = rectest::play_recorded(script, (dir / "r.log").string());
  EXPECT_EQ(recorded.results, plain.results);
  const host::Recording rec = recording_of(dir / "r.log");
  ASSERT_FALSE(rec.damage_offset) << rec.damage;
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].host_magic, 0xA55A);
  EXPECT_EQ(rec.entries[0].colour_count, 16);
  EXPECT_EQ(rec.entries[0].table_offset, 0x73);
  EXPECT_EQ(rec.entries[0].table_segment, rec.driver_segment);
  ASSERT_EQ(rec.calls.size(), 12u);
  for (const host::RecordedCall& c : rec.calls) EXPECT_TRUE(c.returned);

  const auto& open = rec.calls[0];
  ASSERT_EQ(open.returned_regions.size(), 2u);
  const uint16_t scratch = static_cast<uint16_t>(open.returned_regions[0].bytes[0] |
                                                 open.returned_regions[0].bytes[1] << 8);
  EXPECT_NE(scratch, 0);
  EXPECT_EQ(open.returned_regions[1].bytes, bytes({0}));
  ASSERT_EQ(rec.calls[1].returned_regions.size(), 2u);
  EXPECT_EQ(rec.calls[1].returned_regions[0].bytes, bytes({0xFF, 0x03}));
  EXPECT_EQ(rec.calls[1].returned_regions[1].bytes, bytes({0xFF, 0x02}));
  // The pointer the host passed is the region's address.
  EXPECT_EQ(rec.calls[1].returned_regions[1].offset, rec.calls[1].words[3]);
  EXPECT_EQ(rec.calls[1].returned_regions[1].segment, rec.calls[1].words[2]);

  EXPECT_EQ(only_read(rec.calls[2]).bytes, bytes({'A', 'B', 'C', 'D'}));  // max_len 3: 4 characters
  EXPECT_EQ(only_read(rec.calls[3]).bytes, bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}));
  EXPECT_EQ(only_read(rec.calls[4]).bytes, bytes({2, 'H', 'I'}));
  EXPECT_EQ(only_read(rec.calls[5]).bytes, bytes({0, 0xFF}));
  EXPECT_EQ(only_read(rec.calls[6]).bytes, bytes({10, 0, 10, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(only_read(rec.calls[7]).bytes, bytes({0xFF, 0x81, 0x81, 0xFF}));

  const auto& read = rec.calls[10];
  ASSERT_EQ(read.returned_regions.size(), 2u);
  EXPECT_EQ(read.returned_regions[0].bytes, bytes({0, 0, scratch & 0xFF, scratch >> 8, 128, 0}));
  const std::vector<uint8_t>& bitmap = read.returned_regions[1].bytes;
  ASSERT_EQ(bitmap.size(), 256u);
  // Rows 0 and 1 of the screen, a bit set where any plane has one.
  for (size_t i = 0; i < bitmap.size(); ++i) {
    uint8_t any = 0;
    for (size_t p = 0; p < 4; ++p) any |= plain.vram[p * machine::kPlaneBytes + i];
    ASSERT_EQ(bitmap[i], any) << "byte " << i;
  }
  EXPECT_NE(bitmap[0], 0);
  EXPECT_EQ(read.returned_regions[1].segment, scratch);
  const auto& far = rec.calls[11];
  EXPECT_EQ(far.dx, scratch);
  EXPECT_EQ(far.ax, 0);
}

// Without the driver, or without a log, the recorder says so through DOS and
// answers with a table that draws nothing and returns zeros; the driver's
// block goes back to DOS.
TEST(Recorder, WithoutTheDriverOrTheLogItSaysSoAndDrawsNothing) {
  rectest::TempDir dir;
  const host::CallScript script = host::parse_call_script(
      "data seg zero 2\ndata st words 0x5A5A\n"
      "open_display @seg 2 @st\nget_colour\nset_colour 9\nfill_rect 0 0 500 500\n"
      "get_scratch_buffer\npeek st 1\n",
      "alone.calls");
  struct Case {
    const char* name;
    bool driver;
    std::string log_path;
    const char* message;
  };
  const Case cases[] = {
      {"itself as the driver", false, (dir / "x.log").string(),
       "VGWREC: VGW1024.EXE is VGWREC itself: set VGWREC_DRIVER to the real driver; the host's "
       "calls draw nothing\r\n"},
      {"no driver", false, (dir / "x.log").string(),
       "VGWREC: cannot open VGW1024.EXE (DOS error 2); the host's calls draw nothing\r\n"},
      {"no log", true, (dir / "no-such-dir" / "x.log").string(),
       "VGWREC: cannot create the log SESSION.LOG (DOS error 5); the host's calls draw "
       "nothing\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SessionOptions options;
    options.image_path = VGW_RECORDER_PATH;
    if (c.driver) options.dos_files.emplace_back("VGW1024.EXE", VGW_IMAGE_PATH);
    if (c.name == std::string("itself as the driver"))
      options.dos_files.emplace_back("VGW1024.EXE", VGW_RECORDER_PATH);
    options.dos_files.emplace_back("SESSION.LOG", c.log_path);
    options.environment = {"VGWREC_LOG=SESSION.LOG"};
    host::Session session(options);
    EXPECT_EQ(session.machine().dos.output(), c.message);
    // Its own table, the colour count, its own size.
    EXPECT_EQ(session.read_word({static_cast<uint16_t>(session.info_block().offset + 4),
                                 session.info_block().segment}),
              session.load_segment());
    EXPECT_EQ(session.read_word({static_cast<uint16_t>(session.info_block().offset + 8),
                                 session.info_block().segment}),
              16);
    EXPECT_EQ(session.entry_result(), session.image().load_paragraphs());
    const size_t blocks = session.machine().dos.blocks().size();
    std::ostringstream out;
    host::run_call_script(script, session, {}, out);
    EXPECT_EQ(out.str(),
              "open_display -> 0\nget_colour -> 0\nget_scratch_buffer -> 0000:0000\nst: 5a\n");
    EXPECT_EQ(session.machine().dos.blocks().size(), blocks);
    const machine::Vga& vga = session.machine().vga;
    for (int p = 0; p < 4; ++p)
      EXPECT_TRUE(std::all_of(vga.planes()[p].begin(), vga.planes()[p].end(),
                              [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(session.machine().guard.records().empty());
  }
}

// With no environment the recorder loads VGW1024.EXE and writes VGWREC.LOG.
// Buffered, it hands the log to DOS at driver_entry, when the buffer is full
// and at close_display: a session that stops short loses at most a buffer.
TEST(Recorder, DefaultNamesAndBuffering) {
  rectest::TempDir dir;
  std::string calls;
  for (int i = 0; i < 600; ++i) calls += "move_to " + std::to_string(i) + " 7\n";
  const host::CallScript long_session = host::parse_call_script(calls, "long.calls");
  const host::CallScript closed =
      host::parse_call_script(calls + "close_display\n", "closed.calls");
  for (const host::CallScript* script : {&long_session, &closed}) {
    SCOPED_TRACE(script->file);
    host::SessionOptions options;
    options.image_path = VGW_RECORDER_PATH;
    options.dos_files = {{"VGW1024.EXE", VGW_IMAGE_PATH},
                         {"VGWREC.LOG", (dir / "rec.log").string()}};
    const Played p = rectest::play(*script, options);
    EXPECT_EQ(p.dos_output, "");
    const std::vector<uint8_t> file = rectest::file_bytes(dir / "rec.log");
    const host::Recording rec = host::parse_recording(file);
    ASSERT_EQ(rec.entries.size(), 1u);
    if (script == &closed) {
      EXPECT_FALSE(rec.damage_offset) << rec.damage;
      EXPECT_EQ(rec.calls.size(), 601u);
    } else {
      // The header, the entry, and whole buffers of 4 KB behind them.
      EXPECT_EQ((file.size() - 16 - 21) % 4096, 0u);
      EXPECT_GE(file.size(), 600u * 23 - 4096);
      EXPECT_LT(rec.calls.size(), 600u);
      for (size_t i = 0; i < rec.calls.size(); ++i) EXPECT_EQ(rec.calls[i].words[0], i);
    }
  }
}

// Off the 0xA55A path the driver shrinks its block and prints its notice, and
// the host gets the same size and the same notice with the recorder between.
TEST(Recorder, ResizePathGivesTheDriversAnswer) {
  rectest::TempDir dir;
  const host::CallScript script = host::parse_call_script("get_colour\n", "magic.calls");
  for (uint16_t magic : {0x0000, 0xA55B}) {
    host::SessionOptions options;
    options.host_magic = magic;
    host::Session plain(options);
    host::stand_in_recorder(options, (dir / "m.log").string());
    host::Session recorded(options);
    EXPECT_EQ(recorded.entry_result(), plain.entry_result());
    EXPECT_EQ(recorded.machine().dos.output(), plain.machine().dos.output());
    EXPECT_NE(plain.machine().dos.output(), "");
    const host::Recording rec = recording_of(dir / "m.log");
    ASSERT_EQ(rec.entries.size(), 1u);
    EXPECT_EQ(rec.entries[0].host_magic, magic);
    const std::string text = host::recording_to_script(rec, "m.log");
    EXPECT_NE(text.find("# play it with --magic 0x" + std::string(magic ? "A55B" : "0000")),
              std::string::npos);
  }
}

}  // namespace
