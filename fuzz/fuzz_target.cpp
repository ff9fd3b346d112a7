// The libFuzzer target: each input is a whole host session, played on the
// native build under AddressSanitizer and UndefinedBehaviorSanitizer with the
// oracle checking every call. A finding prints the call and what went wrong
// and aborts, so that libFuzzer keeps the input; `vgw-fuzz to-script` turns it
// into a call script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/lockstep.hpp"
#include "fuzz/session_plan.hpp"
#include "fuzz/session_player.hpp"

namespace {

uint64_t g_calls = 0, g_sessions = 0;

void report_counts() {
  std::fprintf(stderr, "vgw-fuzz: %llu calls made in %llu sessions on the native build\n",
               static_cast<unsigned long long>(g_calls), static_cast<unsigned long long>(g_sessions));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* image = std::getenv("VGW_IMAGE")) fuzz::use_image(image);
  fuzz::shared_image();
  std::atexit(report_counts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::SessionPlan plan = fuzz::decode_session({data, size});
  const fuzz::SessionOutcome outcome = fuzz::play_native(plan);
  g_calls += outcome.calls_made;
  ++g_sessions;
  if (!outcome.findings.empty()) {
    std::fprintf(stderr, "vgw-fuzz: FINDING at %s", fuzz::format_outcome(outcome).c_str());
    std::abort();
  }
  return 0;
}
