// Plays a script on the emulated backend to find out whether it reaches bank 1
// of video memory once the display is open (rows 512 to 767, the cursor's
// saved background, the saved region): the dosbox backend sees bank 0 alone.
// Nor does it see video memory while the display is closed: DOSBox's text
// mode has none at A000.
#pragma once

#include <optional>
#include <string>

#include "host/call_script.hpp"
#include "host/session.hpp"

namespace host {

struct Bank0Check {
  std::string output;  // what `vgw1024 run` prints on the emulated backend, driver_entry first
  // The first call that read or wrote video memory in another bank after
  // open_display, or while the display was closed; what it did.
  std::optional<int> line;
  std::string operation;
  std::string reason;
  // The emulated machine after the script, for comparisons.
  std::unique_ptr<Session> session;
};

// Throws what run_call_script throws (DriverFault for a driver fault).
Bank0Check check_bank0_only(const CallScript& script, SessionOptions options);

}  // namespace host
