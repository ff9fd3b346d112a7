// An estimate of what a run of real-mode code costs on an 80386: each executed
// instruction is decoded (Capstone) and charged its clock count from the
// 80386's published instruction timings for real mode, with the form of its
// operands (register, memory, immediate), its prefixes and, for a transfer of
// control, the components of the instruction it lands on (the "m" of the
// timings). The timings assume zero-wait-state memory; wait states for video
// memory and I/O are the caller's to add (see ClockCount::io).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// The cost of one instruction, as the timings give it.
struct InstructionCost {
  uint16_t clocks = 0;       // executed once; for a conditional transfer, not taken; without m
  uint16_t taken = 0;        // conditional transfers: the clocks when taken, without m
  uint8_t per_repeat = 0;    // REP string instructions: the clocks of each repetition
  uint8_t components = 1;    // what this instruction adds to the m of a transfer landing on it
  uint8_t size = 1;          // bytes
  bool transfer = false;     // JMP, CALL, RET and the like: the next instruction's m is added
  bool conditional = false;  // Jcc, JCXZ, LOOP: m (and `taken`) only when the jump is taken
  bool repeated = false;     // a string instruction with a REP prefix
  bool io = false;           // IN or OUT: one bus cycle to an I/O port
  bool known = true;         // false: not in the table, charged a guess of 4 clocks
  // What the emulated backend's stack check watches, decoded with the rest:
  // whether the instruction may change SP or ESP, and whether it may load SS.
  // Both are true for what the decoder does not know.
  bool moves_stack = true;
  bool loads_ss = true;
  // Its fixed effect on the stack pointer, so that a straight run of
  // instructions can be checked from the SP at either end: none; `delta`
  // added to SP (16 bits, ESP's upper half kept) or to ESP (32 bits); or an
  // effect that depends on other registers or memory (LEAVE, MOV SP, LSS...).
  enum class StackStep : uint8_t { none, sp, esp, varies };
  StackStep stack_step = StackStep::varies;
  int32_t stack_delta = 0;
};

// ESP after and before an instruction whose stack step is fixed.
inline uint32_t stack_after(uint32_t esp, const InstructionCost& c) {
  const uint32_t d = static_cast<uint32_t>(c.stack_delta);
  if (c.stack_step == InstructionCost::StackStep::sp) return (esp & 0xFFFF0000u) | ((esp + d) & 0xFFFFu);
  if (c.stack_step == InstructionCost::StackStep::esp) return esp + d;
  return esp;
}
inline uint32_t stack_before(uint32_t esp, const InstructionCost& c) {
  const uint32_t d = static_cast<uint32_t>(c.stack_delta);
  if (c.stack_step == InstructionCost::StackStep::sp) return (esp & 0xFFFF0000u) | ((esp - d) & 0xFFFFu);
  if (c.stack_step == InstructionCost::StackStep::esp) return esp - d;
  return esp;
}

class Clocks386 {
 public:
  Clocks386();
  ~Clocks386();
  Clocks386(const Clocks386&) = delete;
  Clocks386& operator=(const Clocks386&) = delete;

  // Decodes one instruction of 16-bit code from the start of `bytes`.
  InstructionCost classify(std::span<const uint8_t> bytes) const;

 private:
  size_t handle_ = 0;
};

// Accumulates the clocks of a trace, one instruction at a time, in the order
// the processor executes them.
class ClockCount {
 public:
  void reset() { *this = ClockCount{}; }
  void reset_counts() { clocks = io = unknown = 0; }
  // The instruction at `address` is about to execute (inline: it runs for
  // every instruction the emulated backend executes).
  void step(uint32_t address, const InstructionCost& cost);
  // The trace ends before an instruction with `components` (its m, if the
  // last instruction was a transfer).
  void finish(uint8_t components);
  // A straight run of instructions about to execute: the first is stepped
  // as above; what the rest add, each after the one before it, was summed
  // once (`rest_*`), and the last becomes the previous instruction.
  void step_run(uint32_t first_address, const InstructionCost& first, uint64_t rest_clocks,
                uint32_t rest_io, uint32_t rest_unknown, uint32_t last_address,
                const InstructionCost& last) {
    step(first_address, first);
    clocks += rest_clocks;
    io += rest_io;
    unknown += rest_unknown;
    previous_address_ = last_address;
    previous_ = last;
  }

  uint64_t clocks = 0;   // zero-wait-state clocks
  uint64_t io = 0;       // IN and OUT instructions executed
  uint64_t unknown = 0;  // executed instructions the table does not know

 private:
  bool have_previous_ = false;
  uint32_t previous_address_ = 0;
  InstructionCost previous_;
};

inline void ClockCount::step(uint32_t address, const InstructionCost& cost) {
  bool repetition = false;
  if (have_previous_) {
    const bool fell_through = address == previous_address_ + previous_.size;
    repetition = previous_.repeated && address == previous_address_;
    if (previous_.transfer) {
      if (!previous_.conditional) {
        clocks += cost.components;
      } else if (!fell_through) {
        clocks += static_cast<uint64_t>(previous_.taken - previous_.clocks) + cost.components;
      }
    }
  }
  // A REP string instruction comes back to its own address once for each
  // repetition: the first visit costs its start-up, each later one a repetition.
  if (repetition) {
    clocks += cost.per_repeat;
  } else {
    clocks += cost.clocks;
    if (cost.io) ++io;
    if (!cost.known) ++unknown;
  }
  have_previous_ = true;
  previous_address_ = address;
  previous_ = cost;
}

}  // namespace host
