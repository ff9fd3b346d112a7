/*
 * Plays a call script in a fresh session and gathers what it leaves into one value that tests can
 * compare. A recorded play differs from a plain one only in its session options, so both go
 * through the same collection code. The recorder's log lands at the path the caller gives and can
 * be read back as raw bytes.
 */
#include "tests/recording/recording_support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "host/backends/operations.hpp"
#include "host/calls/script_runner.hpp"

namespace rectest {

// Needs a running test: current_test_info() is null outside one.
TempDir::TempDir()
    : path_(std::filesystem::temp_directory_path() /
            ("vgw1024_recording_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

host::CallScript example(const std::string& name) {
  return host::read_call_script(std::string(VGW_EXAMPLES_DIR) + "/" + name);
}

Played play(const host::CallScript& script, const host::SessionOptions& options) {
  host::Session session(options);
  std::ostringstream out;
  host::run_call_script(script, session, {}, out);
  Played p;
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) {
    const std::string head = line.substr(0, line.find(' '));
    // A peek's output such as "st: 5a" is dropped, while "get_colour -> 0" is kept.
    if (host::find_operation(head) && line.find(" -> ") != std::string::npos)
      p.results.push_back(line);
  }
  const machine::Vga& vga = session.machine().vga;
  for (int plane = 0; plane < 4; ++plane)
    p.vram.insert(p.vram.end(), vga.planes()[plane].begin(), vga.planes()[plane].end());
  p.dos_output = session.machine().dos.output();
  p.guard_records = session.machine().guard.records().size();
  return p;
}

Played play_recorded(const host::CallScript& script, const std::string& log, bool buffered,
                     host::SessionOptions options) {
  // The last argument asks for a flush after each call, hence the negation.
  host::stand_in_recorder(options, log, !buffered);
  return play(script, options);
}

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace rectest
