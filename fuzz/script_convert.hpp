// Session plans to call scripts and back: a finding becomes a script that
// `vgw1024 run` plays (and shows as a picture), and scripts seed the corpus.
// The session options travel in the script's first comment line, as the
// command line that plays it:
//   # vgw1024 run FILE --magic 0x0000 --free-paragraphs 300
#pragma once

#include <string>

#include "fuzz/session_plan.hpp"
#include "host/calls/call_script.hpp"

namespace fuzz {

// The script's calls and data blocks (peek statements are left out), with the
// options of its first comment line. Arguments are fitted to the operations'
// far pointers: a far pointer given as two numbers is a raw pointer.
SessionPlan plan_from_script(const host::CallScript& script, const std::string& text);
SessionPlan plan_from_script_file(const std::string& path);

// A script that plays the plan: block pointers as @NAME+N, pointers into the
// driver's buffers and raw ones as the numbers the native build resolved, calls
// that are the host's fault as comments.
std::string script_from_plan(const SessionPlan& plan, const std::string& title);

}  // namespace fuzz
