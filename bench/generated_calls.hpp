// Generated host call sequences over all 52 operations, with ordinary and
// hostile argument values alike: the same sequence for a seed on every build
// and backend. Far pointers point into blocks the generator places in the
// host's memory.
#pragma once

#include <cstdint>
#include <functional>

#include "host/backends/session.hpp"

namespace bench {

// Opens the display, then makes `steps` calls; `each` sees every call's slot
// and result.
void play_generated(host::Session& s, uint32_t seed, int steps,
                    const std::function<void(unsigned slot, const host::CallResult&)>& each);

}  // namespace bench
