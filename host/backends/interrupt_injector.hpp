// Hardware interrupts that arrive while the driver runs, as a host's timer,
// mouse driver or resident program would raise them: their handler, a real
// 16-bit routine reached through the interrupt vector table, and the rules by
// which the CPU takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/memory.hpp"

namespace host {

// The vector the injected interrupt goes through: the timer's (IRQ 0).
inline constexpr uint8_t kInjectedVector = 0x08;

// What the handler pushes onto the stack it finds (after the CPU's own six
// bytes of FLAGS, CS and IP): an even number of bytes in this range.
inline constexpr uint16_t kDefaultInterruptStackBytes = 512;
inline constexpr uint16_t kMinInterruptStackBytes = 4;
inline constexpr uint16_t kMaxInterruptStackBytes = 2048;
inline constexpr uint16_t kInterruptFrameBytes = 6;

struct InterruptSettings {
  uint32_t every = 0;  // a hardware interrupt after every this many driver instructions; 0: none
  uint16_t stack_bytes = kDefaultInterruptStackBytes;
};

// Whether `bytes` is a size the handler can push (even, in the range above).
bool valid_interrupt_stack_bytes(uint32_t bytes);

// The handler's machine code. It saves AX and DX, reads the sequencer and
// graphics-controller index ports, selects another register on each and
// writes the index it read back, as a careful mouse driver does; pushes the
// rest of `stack_bytes` (PUSHAD and PUSHA, which write every byte, then
// PUSH AX), takes them off again, restores AX and DX and returns with IRET,
// which restores the interrupted flags.
std::vector<uint8_t> interrupt_handler_code(uint16_t stack_bytes);

// Writes the handler at kInterruptHandlerSegment:0 and points the vector at
// it, as a BIOS or a resident program does at start-up. Returns the handler's
// length in bytes.
uint16_t install_interrupt_handler(machine::Memory& memory, uint16_t stack_bytes);

// Whether a linear address holds the handler (the area kept for it) or its
// vector: the memory a session with interrupts keeps from the host's data.
bool interrupt_memory(uint32_t address);

// Whether the instruction whose bytes start at `bytes` holds off interrupts
// for one more instruction: MOV SS, POP SS and STI.
bool inhibits_interrupts(const uint8_t* bytes, unsigned count);

}  // namespace host
