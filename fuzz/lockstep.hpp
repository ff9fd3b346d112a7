// Plays one session plan on the native build and on the real image side by
// side, call by call, holding each backend to the oracle and both to each
// other: the same words pushed, the same results, the same driver state, video
// memory, adapter registers, host memory, DOS and BIOS calls after every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/session_plan.hpp"
#include "fuzz/session_player.hpp"

namespace fuzz {

struct SessionOutcome {
  size_t calls_made = 0;     // on each backend
  size_t calls_skipped = 0;  // the host's fault
  // Empty when everything held; else what went wrong at call `failed_call`.
  std::vector<std::string> findings;
  size_t failed_call = 0;
  std::string failed_call_text;
};

// The native build alone: the fuzz target's run.
SessionOutcome play_native(const SessionPlan& plan);
// Both backends in lockstep.
SessionOutcome play_both(const SessionPlan& plan);

// The first difference between two sessions' machines, or "" when none.
// `from_dos` and `from_bios` are the log entries already compared; the top
// `stack_in_use` bytes of the host's stack are not compared.
std::string machine_difference(host::Session& a, host::Session& b, size_t& from_dos, size_t& from_bios,
                               bool compare_video, uint32_t stack_in_use = kHostStackInUse);

std::string format_outcome(const SessionOutcome& outcome);

}  // namespace fuzz
