// VGWREC.EXE under DOSBox's own DOS: VGWHOST loads it in the driver's place,
// it finds the driver and its log through the environment, and the recording
// it makes there decodes into a script that the emulated and native backends
// play with the results and the picture DOSBox showed. Needs Debian's dosbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/backends/operations.hpp"
#include "tests/dos/dos_test_support.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The lines of the calls' results, and the script's statements without comments.
std::vector<std::string> lines(const std::string& text, bool (*keep)(const std::string&)) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (keep(line)) out.push_back(line);
  return out;
}
bool is_result(const std::string& l) {
  return host::find_operation(l.substr(0, l.find(' '))) && l.find(" -> ") != std::string::npos;
}
bool is_statement(const std::string& l) {
  return !l.empty() && l[0] != '#';
}

TEST(DosboxRecording, RecordedUnderDosboxReplaysEverywhere) {
  const fs::path dir =
      fs::temp_directory_path() / ("vgw1024_dosbox_rec_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script = std::string(VGW_EXAMPLES_DIR) + "/bank0.calls";
  const std::string rec = (dir / "bank0.rec").string(),
                    decoded = (dir / "bank0.decoded.calls").string();

  const dostest::CommandRun plain =
      dostest::run_command("run " + script + " --backend dosbox", "", false);
  ASSERT_EQ(plain.status, 0);
  const dostest::CommandRun recorded =
      dostest::run_command("run " + script + " --backend dosbox --record " + rec + " --frame " +
                               (dir / "dosbox.frame").string(),
                           "", false);
  ASSERT_EQ(recorded.status, 0)
      << dostest::run_command("run " + script + " --backend dosbox --record " + rec).output;
  EXPECT_EQ(recorded.output, plain.output);

  ASSERT_EQ(dostest::run_command("decode " + rec + " -o " + decoded).status, 0);
  const std::vector<uint8_t> dosbox_frame = bytes_of(dir / "dosbox.frame");
  ASSERT_EQ(dosbox_frame.size(), 1024u * 768);
  for (const char* backend : {"emulated", "native"}) {
    SCOPED_TRACE(backend);
    const fs::path frame = dir / (std::string(backend) + ".frame");
    const dostest::CommandRun replay = dostest::run_command(
        "run " + decoded + " --backend " + backend + " --frame " + frame.string(), "", false);
    ASSERT_EQ(replay.status, 0);
    EXPECT_EQ(lines(replay.output, is_result), lines(plain.output, is_result));
    const std::vector<uint8_t> f = bytes_of(frame);
    ASSERT_EQ(f.size(), 1024u * 768);
    EXPECT_TRUE(dosbox_frame == f);
  }

  // The same session recorded on the emulated backend decodes into the same
  // statements: the same calls, words and data, read and returned alike.
  const std::string emulated_rec = (dir / "emulated.rec").string();
  ASSERT_EQ(dostest::run_command("run " + script + " --record " + emulated_rec).status, 0);
  const dostest::CommandRun a = dostest::run_command("decode " + rec, "", false);
  const dostest::CommandRun b = dostest::run_command("decode " + emulated_rec, "", false);
  EXPECT_EQ(lines(a.output, is_statement), lines(b.output, is_statement));
  EXPECT_GT(lines(a.output, is_statement).size(), 100u);
  fs::remove_all(dir);
}

}  // namespace

#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/recording/recording.hpp"
#include "host/recording/recording_script.hpp"
#include "host/calls/script_runner.hpp"

namespace {

// Generated sessions over every operation, hostile words among ordinary ones,
// on both host magics: VGWREC under DOSBox and on the emulated backend records
// the same calls with the same data, and what came back alike.
TEST(DosboxRecording, GeneratedSessionsRecordAlikeOnBothDoses) {
  const fs::path dir =
      fs::temp_directory_path() / ("vgw1024_dosbox_gen_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<host::CallScript> scripts;
  std::vector<host::DosboxJob> jobs;
  const uint32_t seeds[] = {3, 11, 22};
  for (uint32_t seed : seeds) {
    scripts.push_back(host::parse_call_script(dostest::generated_script(seed, seed % 2 == 1),
                                              "seed" + std::to_string(seed) + ".calls"));
    host::DosboxJob job;
    job.call_file = host::compile_call_file(scripts.back(), seed == 22 ? 0xA55B : 0xA55A);
    job.planes = false;
    job.record = true;
    jobs.push_back(std::move(job));
  }
  const std::vector<host::DosboxOutcome> outcomes = host::run_in_dosbox(jobs);
  for (size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(scripts[i].file);
    ASSERT_TRUE(outcomes[i].finished) << outcomes[i].output;
    const host::Recording under_dosbox = host::parse_recording(outcomes[i].recording);
    ASSERT_FALSE(under_dosbox.damage_offset) << under_dosbox.damage;

    host::SessionOptions options;
    options.host_magic = seeds[i] == 22 ? 0xA55B : 0xA55A;
    const std::string log = (dir / ("emulated" + std::to_string(i) + ".rec")).string();
    std::string plain;
    {
      host::Session session(options);
      std::ostringstream out;
      host::run_call_script(scripts[i], session, {}, out);
      plain = out.str();
    }
    host::stand_in_recorder(options, log);
    {
      host::Session session(options);
      std::ostringstream out;
      host::run_call_script(scripts[i], session, {}, out);
      EXPECT_EQ(out.str(), plain);
    }
    const host::Recording emulated = host::parse_recording(bytes_of(log));
    ASSERT_FALSE(emulated.damage_offset) << emulated.damage;
    ASSERT_EQ(emulated.calls.size(), under_dosbox.calls.size());
    EXPECT_EQ(lines(host::recording_to_script(under_dosbox, "dosbox"), is_statement),
              lines(host::recording_to_script(emulated, "emulated"), is_statement));
    // The decoded session plays with the same results on both backends.
    const host::CallScript decoded =
        host::parse_call_script(host::recording_to_script(under_dosbox, "dosbox"), "decoded");
    for (host::BackendKind kind : {host::BackendKind::native, host::BackendKind::emulated}) {
      host::SessionOptions o;
      o.backend = kind;
      o.host_magic = options.host_magic;
      host::Session session(o);
      std::ostringstream out;
      host::run_call_script(decoded, session, {}, out);
      EXPECT_EQ(lines(out.str(), is_result), lines(plain, is_result));
      EXPECT_TRUE(session.machine().guard.records().empty());
    }
    // What the host got back: the results, but for the ScratchBuffer's far
    // pointer, whose segment each DOS grants where it has room.
    for (size_t c = 0; c < emulated.calls.size(); ++c) {
      const host::RecordedCall& a = under_dosbox.calls[c];
      const host::RecordedCall& b = emulated.calls[c];
      const unsigned slot = a.slot;
      if (slot == 4 || host::operation_at(slot).result == host::ResultKind::none) continue;
      EXPECT_EQ(a.ax & (host::operation_at(slot).result == host::ResultKind::byte ? 0xFF : 0xFFFF),
                b.ax & (host::operation_at(slot).result == host::ResultKind::byte ? 0xFF : 0xFFFF))
          << "call " << c + 1 << " slot " << slot;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
