// `vgw1024 run SCRIPT --backend dosbox`: checks on the emulated backend that
// the script stays in bank 0 of video memory, compiles it, plays it with
// VGWHOST.EXE under DOSBox and prints what the host received there.
#pragma once

#include <ostream>
#include <string>

#include "host/calls/call_script.hpp"
#include "host/backends/session.hpp"

namespace host {

struct DosboxPictures {
  std::string png, frame, vram;  // empty: not asked for
  std::string record;            // the recording VGWREC.EXE makes of the run; empty: none
};

// Returns the command's exit status: 0, 1 (a script the backend cannot play,
// or no dosbox), or 2 (a driver fault, damaged DOS memory, a hang).
int run_script_in_dosbox(const CallScript& script, const SessionOptions& options,
                         const DosboxPictures& pictures, std::ostream& out, std::ostream& err);

}  // namespace host
