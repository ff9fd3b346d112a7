/*
 * Runs a script on the emulated backend and compares the video memory counters before and after
 * each call. The first call that breaks the bank 0 rule is recorded with its line and reason,
 * while the script plays on so that its output is complete.
 */
#include "host/bank0_check.hpp"

#include <sstream>

#include "host/script_runner.hpp"

namespace host {

Bank0Check check_bank0_only(const CallScript& script, SessionOptions options) {
  options.backend = BackendKind::emulated;
  Bank0Check check;
  check.session = std::make_unique<Session>(options);
  Session& session = *check.session;
  const machine::VgaCounters& counters = session.machine().vga.counters();
  auto upper = [&] { return counters.upper_bank_reads + counters.upper_bank_writes; };
  auto all = [&] { return counters.window_reads + counters.window_writes; };
  // Taken after the Session constructor, so accesses made by driver_entry count against no call.
  uint64_t upper_before = upper(), all_before = all();
  bool open = false;

  RunOptions run;
  run.after_call = [&](const Statement& st) {
    const bool touched = all() != all_before, reached = upper() != upper_before;
    // Updated before the early returns below, so that each call is judged by its own accesses
    // alone.
    upper_before = upper();
    all_before = all();
    const uint8_t slot = st.operation.slot;
    if (slot == 0) open = true;
    if (slot == 1) open = false;
    // open_display clears rows 512 to 767 through bank 1 before bank 0: on a
    // single bank that clears bank 0 twice, which changes nothing.
    if (check.line || slot == 0) return;
    if (touched && !open) {
      check.reason = "touches video memory while the display is closed";
    } else if (reached) {
      check.reason =
          "reaches bank 1 of video memory (rows 512 to 767, the cursor's saved background or the "
          "saved region)";
    } else {
      return;
    }
    check.line = st.line;
    check.operation = std::string(st.operation.name);
  };
  std::ostringstream out;
  out << "driver_entry -> " << session.entry_result() << "\n";
  run_call_script(script, session, run, out);
  check.output = out.str();
  return check;
}

}  // namespace host
