// vgw-fuzz: plays fuzzer sessions on both backends and converts between
// fuzz inputs and call scripts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/lockstep.hpp"
#include "fuzz/script_convert.hpp"
#include "fuzz/session_plan.hpp"
#include "fuzz/session_player.hpp"

namespace fs = std::filesystem;

namespace {

// Printed for --help, -h or a call without arguments. Each command parses its own arguments, so a
// new option has to be added both here and in that command's function.
constexpr const char* kUsage = R"(usage: vgw-fuzz COMMAND ...

Plays host sessions of the fuzzer on the native build and the real image in
lockstep, holding every call to the oracle and both backends to each other.

commands:
  play [--native] [--shard K/N] PATH...   play fuzz inputs (files, or every file of a folder)
  random --calls N [--seed S]            play fresh random sessions until N calls are made
  check SCRIPT...                        play call scripts as sessions (options from the
                                         first line: # vgw1024 run FILE --magic M ...)
  to-script INPUT [-o FILE]              the call script of a fuzz input
  from-script SCRIPT... -o PATH          the fuzz input of a script (PATH a folder for several)

--native plays the native build alone. Every command but the conversions
prints the sessions, calls and calls per second, and exits 1 on a finding.
)";

// Running totals of one command. The clock starts when the object is constructed, so the rate that
// report prints also covers finding, reading and decoding the inputs, not just playing them.
struct Tally {
  uint64_t sessions = 0, calls = 0, skipped = 0, findings = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  // Counts a session with findings once, however many it holds, so the findings total is a number
  // of sessions. Calls not made are kept apart from calls made, and command_random's limit sees
  // only the latter.
  void add(const fuzz::SessionOutcome& o, const std::string& name) {
    ++sessions;
    calls += o.calls_made;
    skipped += o.calls_skipped;
    if (!o.findings.empty()) {
      ++findings;
      // Flushed at once so that a finding is already out if a later session brings the process
      // down.
      std::cout << "FINDING in " << name << " at " << fuzz::format_outcome(o) << std::flush;
    }
  }
  // Prints the totals and returns the command's exit status: 1 when at least one session had a
  // finding, else 0.
  int report(const char* backends) const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu sessions, %llu calls on %s (%llu calls not made: the host's fault), %.0f calls/s, "
                "%llu finding(s)\n",
                static_cast<unsigned long long>(sessions), static_cast<unsigned long long>(calls), backends,
                static_cast<unsigned long long>(skipped), seconds > 0 ? calls / seconds : 0.0,
                static_cast<unsigned long long>(findings));
    return findings ? 1 : 0;
  }
};

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file that already exists. The single check after the write also catches a failed
// open, because the stream stays in its failed state.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Expands each folder to the regular files directly in it, without descending into subfolders. A
// path that is not a folder is kept unchecked, so a missing file shows up only when read_file
// throws.
std::vector<fs::path> inputs_of(const std::vector<std::string>& paths) {
  std::vector<fs::path> files;
  for (const std::string& p : paths) {
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(p);
    }
  }
  // Directory order is unspecified, while command_play deals out shards by position. Sorting gives
  // processes started with the same paths the same list, so their shards neither overlap nor leave
  // a file out.
  std::sort(files.begin(), files.end());
  return files;
}

fuzz::SessionOutcome play(const fuzz::SessionPlan& plan, bool native_only) {
  return native_only ? fuzz::play_native(plan) : fuzz::play_both(plan);
}

int command_play(std::vector<std::string> args) {
  bool native_only = false;
  unsigned shard = 0, shards = 1;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--native") {
      native_only = true;
    } else if (args[i] == "--shard" && i + 1 < args.size()) {
      // K counts from 0, so the shards of a split in four are 0/4 to 3/4. Refusing N = 0 also
      // keeps the stride of the loop below from being zero, which would never end.
      if (std::sscanf(args[++i].c_str(), "%u/%u", &shard, &shards) != 2 || shards == 0 || shard >= shards)
        throw std::invalid_argument("--shard takes K/N with K < N");
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) throw std::invalid_argument("play needs fuzz inputs");
  Tally tally;
  const std::vector<fs::path> files = inputs_of(paths);
  // Takes every N-th file from position K: 1/4 plays files 1, 5, 9 and so on. A shard number past
  // the end of the list plays nothing and reports zero sessions.
  for (size_t i = shard; i < files.size(); i += shards) {
    tally.add(play(fuzz::decode_session(read_file(files[i])), native_only), files[i].string());
  }
  return tally.report(native_only ? "the native build" : "each backend");
}

int command_random(std::vector<std::string> args) {
  uint64_t calls = 0, seed = 1;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--calls") calls = std::stoull(args[i + 1]);
    else if (args[i] == "--seed") seed = std::stoull(args[i + 1]);
    else throw std::invalid_argument("random takes --calls N and --seed S");
  }
  if (calls == 0) throw std::invalid_argument("random needs --calls N");
  std::mt19937_64 rng(seed);
  Tally tally;
  uint64_t next_report = 100000;
  // Sessions are played whole, so the total may end somewhat above the number asked for.
  while (tally.calls < calls) {
    // Inputs are 64 to 1023 bytes long. Length, bytes and the header choice below all draw from
    // the one generator, so adding, dropping or reordering a draw changes every later session of a
    // seed.
    std::vector<uint8_t> bytes(64 + rng() % 960);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    // Most sessions have the short header: the display opened over the whole
    // screen, with all of DOS's memory.
    if (rng() % 4 != 0) bytes[0] &= 0x7F;
    // The session number is read before tally.add raises it, so this name and the file name below
    // carry the same number, counted from 0.
    const std::string name = "random session " + std::to_string(tally.sessions) + " of seed " + std::to_string(seed);
    const fuzz::SessionOutcome o = fuzz::play_both(fuzz::decode_session(bytes));
    if (!o.findings.empty()) {
      const std::string file = "finding-seed" + std::to_string(seed) + "-" + std::to_string(tally.sessions);
      // Saves the raw input in the working directory, where the play command can replay it. A
      // rerun with the same seed overwrites the file of the same session.
      write_file(file, std::string(bytes.begin(), bytes.end()));
      std::cout << "(input written to " << file << ")\n";
    }
    tally.add(o, name);
    if (tally.calls >= next_report) {
      std::printf("  %llu calls ...\n", static_cast<unsigned long long>(tally.calls));
      std::fflush(stdout);
      next_report += 100000;
    }
  }
  return tally.report("each backend");
}

int command_check(std::vector<std::string> args) {
  if (args.empty()) throw std::invalid_argument("check needs call scripts");
  Tally tally;
  for (const std::string& script : args) tally.add(fuzz::play_both(fuzz::plan_from_script_file(script)), script);
  return tally.report("each backend");
}

// Takes the first -o and its value out of args, so that the caller sees only its inputs: {"a",
// "-o", "b"} returns "b" and leaves {"a"}. Returns an empty string when there is no such pair.
std::string output_option(std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-o") {
      out = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  return out;
}

int command_to_script(std::vector<std::string> args) {
  const std::string out = output_option(args);
  if (args.size() != 1) throw std::invalid_argument("to-script takes one fuzz input");
  const fuzz::SessionPlan plan = fuzz::decode_session(read_file(args[0]));
  // A script going to a file is titled after that file without its extension, one going to
  // standard output after the input's file name.
  const std::string title = out.empty() ? fs::path(args[0]).filename().string() : fs::path(out).stem().string();
  const std::string text = fuzz::script_from_plan(plan, title);
  if (out.empty()) {
    std::cout << text;
  } else {
    write_file(out, text);
  }
  return 0;
}

int command_from_script(std::vector<std::string> args) {
  const std::string out = output_option(args);
  if (args.empty() || out.empty()) throw std::invalid_argument("from-script takes scripts and -o PATH");
  // Several scripts always go to a folder, created if needed. A single one does so only if PATH is
  // already a folder; otherwise PATH is the file itself.
  const bool into_folder = args.size() > 1 || fs::is_directory(out);
  if (into_folder) fs::create_directories(out);
  for (const std::string& script : args) {
    const std::vector<uint8_t> bytes = fuzz::encode_session(fuzz::plan_from_script_file(script));
    // In a folder each input takes its script's name without the extension, so a/x.txt and b/x.txt
    // would both be written to x, the later replacing the earlier.
    const fs::path target = into_folder ? fs::path(out) / fs::path(script).stem() : fs::path(out);
    write_file(target, std::string(bytes.begin(), bytes.end()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::cout << kUsage;
    return argc < 2 ? 1 : 0;
  }
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "play") return command_play(args);
    if (command == "random") return command_random(args);
    if (command == "check") return command_check(args);
    if (command == "to-script") return command_to_script(args);
    if (command == "from-script") return command_from_script(args);
    std::cerr << "vgw-fuzz: unknown command " << command << "\n(see vgw-fuzz --help)\n";
    return 1;
  } catch (const std::exception& e) {
    // Exceptions from bad arguments, unreadable files and the like end the command here, before
    // its totals are printed. Status 2 tells such a run from one that finished with findings,
    // which returns 1.
    std::cerr << "vgw-fuzz: " << e.what() << "\n";
    return 2;
  }
}
