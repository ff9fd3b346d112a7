// Plays a parsed call script on a session, printing what the host sees.
#pragma once

#include <functional>
#include <ostream>

#include "host/calls/call_script.hpp"
#include "host/pictures/picture.hpp"
#include "host/backends/session.hpp"

namespace host {

struct RunOptions {
  bool stats = false;  // per call: instructions, window and port traffic, bank switches
  bool trace = false;  // each call and its words before it runs
  FrameRecorder* frames = nullptr;  // pictures of the screen as the calls go on
  // Called after each call returns (the dosbox backend's bank check watches
  // what each call did to video memory).
  std::function<void(const Statement&)> after_call;
};

// Throws DriverFault (with the script's file and line in its message) when
// the driver faults.
void run_call_script(const CallScript& script, Session& session, const RunOptions& options,
                     std::ostream& out);

// What a host's hardcopy prints: the whole screen read back through read_rows
// in six bands of 128 rows, as the driver leaves them in its ScratchBuffer.
// Returns 768 rows of 128 bytes, top row first, bit 7 of each byte the
// leftmost pixel, a bit set where the pixel's colour is not 0. With stats, the
// calls' counts are printed as the script's are. Throws std::runtime_error
// when the driver has no ScratchBuffer to read into.
std::vector<uint8_t> read_back_screen(Session& session, const RunOptions& options, std::ostream& out);

}  // namespace host
