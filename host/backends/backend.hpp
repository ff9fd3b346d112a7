// One interface over the two ways of running the driver: the native build
// called directly, and the real image inside the Unicorn emulator.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/backends/mz_file.hpp"
#include "machine/machine.hpp"

namespace host {

enum class BackendKind { native, emulated };
const char* backend_name(BackendKind kind);

// A CPU exception, unmapped access, stack overflow or runaway call in the driver.
class DriverFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CallResult {
  uint16_t ax = 0;
  uint16_t dx = 0;
  // Emulated backend only: instructions executed; their 80386 clocks with
  // zero-wait-state memory, IN and OUT instructions among them, and any the
  // clock table does not know; the deepest use of the private stack, in bytes.
  uint64_t instructions = 0;
  uint64_t clocks = 0;
  uint64_t io_instructions = 0;
  uint64_t unclassified = 0;
  uint32_t stack_bytes = 0;
  // Emulated backend only: bytes of the host's stack the driver pushed
  // below the far call's return address.
  uint32_t host_stack_bytes = 0;
  // With injected interrupts (emulated): how many the call took, and its
  // longest run of instructions with interrupts disabled.
  uint32_t interrupts = 0;
  uint64_t longest_if_clear = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind kind() const = 0;

  // Places the load image at `load_segment` (relocated) in the machine's memory
  // and prepares to call it. The DOS block for it is already allocated.
  virtual void load(const MzFile& image, uint16_t load_segment) = 0;

  // Far-calls driver_entry (slot -1) or a table slot with `words` in push order,
  // on a host stack whose top is `stack_top` (segment:offset).
  virtual CallResult call_entry(uint16_t info_segment, uint16_t info_offset) = 0;
  virtual CallResult call_slot(unsigned slot, std::span<const uint16_t> words) = 0;

  // The driver's state record, as bytes (for tests that inspect DrawState).
  virtual std::vector<uint8_t> state_bytes() const = 0;
};

std::unique_ptr<Backend> make_backend(BackendKind kind, machine::Machine& m, uint16_t stack_segment,
                                      uint16_t stack_top);

}  // namespace host
