// Reading recordings back: a recording cut short at any byte decodes to the
// calls before the cut and names where it stopped; damaged and foreign bytes
// never crash the reader, and what it decodes is always a valid script.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "host/recording/recording.hpp"
#include "host/recording/recording_script.hpp"
#include "tests/recording/recording_support.hpp"

namespace {

// A small recording with a region in each direction: strings, a point list,
// the status byte and the scratch segment.
std::vector<uint8_t> small_recording(const rectest::TempDir& dir) {
  const host::CallScript script = host::parse_call_script(
      "data seg zero 2\ndata st zero 1\ndata s cstr \"AB\"\ndata p words 5 5 1 1 0 0\n"
      "open_display @seg 1 @st\ntext_cstr 9 @s 10 10\nplot_points 3 @p\nget_colour\n"
      "close_display\n",
      "small.calls");
  rectest::play_recorded(script, (dir / "small.log").string());
  return rectest::file_bytes(dir / "small.log");
}

bool same_call(const host::RecordedCall& a, const host::RecordedCall& b) {
  if (a.slot != b.slot || a.words != b.words || a.read.size() != b.read.size()) return false;
  for (size_t i = 0; i < a.read.size(); ++i)
    if (a.read[i].bytes != b.read[i].bytes) return false;
  return true;
}

TEST(RecordingFormat, EveryTruncationDecodesThePrefixAndNamesTheOffset) {
  rectest::TempDir dir;
  const std::vector<uint8_t> whole = small_recording(dir);
  const host::Recording full = host::parse_recording(whole);
  ASSERT_FALSE(full.damage_offset) << full.damage;
  ASSERT_EQ(full.calls.size(), 5u);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<uint8_t> part(whole.begin(),
                                    whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const host::Recording rec = host::parse_recording(part);
    // A cut between two calls looks like a session that ended there.
    if (rec.damage_offset)
      EXPECT_LE(*rec.damage_offset, cut);
    else
      EXPECT_TRUE((rec.calls.empty() || rec.calls.back().returned) && rec.calls.size() < 5);
    ASSERT_LE(rec.calls.size(), full.calls.size());
    for (size_t i = 0; i < rec.calls.size(); ++i)
      EXPECT_TRUE(same_call(rec.calls[i], full.calls[i]));
    // Only the last call may lack its return.
    for (size_t i = 0; i + 1 < rec.calls.size(); ++i) EXPECT_TRUE(rec.calls[i].returned);
    const std::string text = host::recording_to_script(rec, "cut.log");
    EXPECT_NO_THROW(host::parse_call_script(text, "cut.calls")) << text;
  }
}

// Hand-made damage: each stops at the record it names.
TEST(RecordingFormat, DamageIsReportedAtItsRecord) {
  rectest::TempDir dir;
  const std::vector<uint8_t> whole = small_recording(dir);
  const size_t first = 16 + 5 + 16;  // the header and the driver_entry record
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v;
    v.reserve(at + bytes.size());
    v.insert(v.end(), whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
    v.insert(v.end(), bytes.begin(), bytes.end());
    return v;
  };
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> v = whole;
    v[at] = value;
    return v;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t offset;
    const char* says;
  };
  const Case cases[] = {
      {"empty", {}, 0, "not a VGWREC recording"},
      {"another file", std::vector<uint8_t>(64, 'M'), 0, "not a VGWREC recording"},
      {"a later version", patched(8, 2), 8, "format version 2"},
      {"an unknown record", with(first, {'X', 0, 0, 0, 0}), first, "an unknown record"},
      {"a huge record", with(first, {'C', 0xFF, 0xFF, 0xFF, 0xFF}), first, "ends inside a record"},
      {"a return first", with(first, {'R', 5, 0, 0, 0, 7, 0, 0, 0, 0}), first,
       "a return without its call"},
      {"no such slot", with(first, {'C', 3, 0, 0, 0, 60, 0, 0}), first, "no such slot"},
      {"words the slot does not take", with(first, {'C', 5, 0, 0, 0, 8, 2, 1, 0, 0}), first,
       "wrong number of words"},
      {"a region past its record",
       with(first, {'C', 17, 0, 0, 0, 37, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5, 0}), first,
       "its data"},
      {"no driver_entry", with(16, {}), 16, "no driver_entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Recording rec = host::parse_recording(c.bytes);
    ASSERT_TRUE(rec.damage_offset);
    EXPECT_EQ(*rec.damage_offset, c.offset);
    EXPECT_NE(rec.damage.find(c.says), std::string::npos) << rec.damage;
  }
}

// Random bytes behind a good header and entry, and random flips of a good
// recording: never a crash, and the script always parses.
TEST(RecordingFormat, RandomBytesNeverCrashTheReader) {
  rectest::TempDir dir;
  const std::vector<uint8_t> whole = small_recording(dir);
  std::mt19937 random(22);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> v = whole;
    if (round % 2 == 0) {
      v.resize(16 + 5 + 16);
      const size_t n = random() % 200;
      for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(random()));
    } else {
      for (int k = 0; k < 3; ++k)
        v[16 + random() % (v.size() - 16)] = static_cast<uint8_t>(random());
    }
    const host::Recording rec = host::parse_recording(v);
    const std::string text = host::recording_to_script(rec, "random.log");
    ASSERT_NO_THROW(host::parse_call_script(text, "random.calls")) << text;
  }
}

}  // namespace

namespace {

// A block for every distinct piece of data, named after the first call that
// read it; the host's output places once each; the comments say what came back.
TEST(RecordingScript, BlocksNamedAfterTheFirstCallThatReadThem) {
  rectest::TempDir dir;
  const host::CallScript script = host::parse_call_script(
      "data a counted \"X\"\ndata b counted \"X\"\ndata c cstr \"Y\\\"\\\\\\x01\"\n"
      "data seg zero 2\ndata st zero 1\ndata p words 7 7\n"
      "open_display @seg 1 @st\nget_colour\ntext @a 1 2\ntext_rel @b 3 -4\n"
      "text_cstr 10 @c 5 6\nalloc_buffers @seg 1 @st\nplot_points 1 @p\n",
      "names.calls");
  rectest::play_recorded(script, (dir / "n.log").string());
  const host::Recording rec = host::parse_recording(rectest::file_bytes(dir / "n.log"));
  ASSERT_FALSE(rec.damage_offset) << rec.damage;
  const std::string text = host::recording_to_script(rec, "n.log");
  std::vector<std::string> statements;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') statements.push_back(l);
  const std::vector<std::string> expected = {
      "data open_display_1_1 zero 2",
      "data open_display_1_2 zero 1",
      "open_display @open_display_1_1 1 @open_display_1_2",
      "get_colour",
      "data text_3 counted \"X\"",
      "text @text_3 1 2",
      "text_rel @text_3 3 -4",
      "data text_cstr_5 cstr \"Y\\\"\\\\\\x01\"",
      "text_cstr 10 @text_cstr_5 5 6",
      "alloc_buffers @open_display_1_1 1 @open_display_1_2",
      "data plot_points_7 words 7 7",
      "plot_points 1 @plot_points_7",
  };
  EXPECT_EQ(statements, expected) << text;
  EXPECT_NE(text.find("# -> 0; scratch_seg "), std::string::npos) << text;
  EXPECT_NE(text.find("# -> 15\n"), std::string::npos) << text;
}

}  // namespace
