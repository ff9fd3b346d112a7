/*
 * Picks one of the two backends by kind and hands the caller ownership of it; only the emulated
 * one is told where the host's stack lies.
 */
#include "host/backends/backend.hpp"

#include "host/backends/emulated_backend.hpp"
#include "host/backends/native_backend.hpp"

namespace host {

const char* backend_name(BackendKind kind) {
  return kind == BackendKind::native ? "native" : "emulated";
}

std::unique_ptr<Backend> make_backend(BackendKind kind, machine::Machine& m, uint16_t stack_segment,
                                      uint16_t stack_top) {
  if (kind == BackendKind::native) return std::make_unique<NativeBackend>(m);
  return std::make_unique<EmulatedBackend>(m, stack_segment, stack_top);
}

}  // namespace host
