// The real image inside the Unicorn CPU emulator (16-bit real mode), with the
// machine models behind its ports, interrupts, video window and memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/backends/backend.hpp"
#include "host/backends/clocks386.hpp"
#include "host/backends/interrupt_injector.hpp"
#include "host/backends/mz_file.hpp"
#include "machine/machine.hpp"

struct uc_struct;

namespace host {

class EmulatedBackend : public Backend {
 public:
  static constexpr uint64_t kDefaultInstructionBudget = 400'000'000;

  // Far calls are made on the host stack stack_segment:stack_top and return
  // to a HLT at stack_segment:kHostTrapOffset.
  EmulatedBackend(machine::Machine& machine, uint16_t stack_segment, uint16_t stack_top);
  ~EmulatedBackend() override;
  EmulatedBackend(const EmulatedBackend&) = delete;
  EmulatedBackend& operator=(const EmulatedBackend&) = delete;

  BackendKind kind() const override { return BackendKind::emulated; }
  void load(const MzFile& image, uint16_t load_segment) override;
  CallResult call_entry(uint16_t info_segment, uint16_t info_offset) override;
  CallResult call_slot(unsigned slot, std::span<const uint16_t> words) override;
  std::vector<uint8_t> state_bytes() const override;

  // A call that executes more instructions than this ends with a fault.
  void set_instruction_budget(uint64_t budget) { budget_ = budget; }
  uint64_t instruction_budget() const { return budget_; }

  uint16_t load_segment() const { return load_segment_; }

  // Hardware interrupts during calls: installs the handler and its vector
  // and, while IF is set, interrupts the driver after every `every` of its
  // instructions (counted across calls; the handler's are not counted).
  void set_interrupts(const InterruptSettings& settings);
  const InterruptSettings& interrupts() const { return interrupts_; }
  // With interrupts on: the longest run of the driver's instructions with
  // IF clear in any call so far.
  uint64_t longest_if_clear_seen() const { return longest_if_clear_seen_; }
  uint64_t interrupts_seen() const { return interrupts_seen_; }  // taken in all calls so far

  // The deepest use of the private stack by any call of a slot so far, in
  // bytes (driver_entry is slot vgw::kEntrySlot); the private stack's size.
  uint32_t deepest_stack(unsigned slot) const { return slot < deepest_.size() ? deepest_[slot] : 0; }
  uint32_t private_stack_bytes() const { return stack_top_linear_ - stack_bottom_; }

 private:
  struct Registers;
  friend struct EmulatedHooks;

  CallResult run(int slot, std::span<const uint16_t> words, uint16_t entry_offset);
  std::string call_label(int slot, std::span<const uint16_t> words) const;
  Registers read_registers() const;
  void write_registers(const Registers& r);
  void fault(std::string cause);  // records the first cause and stops the CPU
  // "CS:IP" of the current instruction. Unicorn holds the linear address in
  // EIP inside code, memory and port hooks, the offset in interrupt hooks.
  std::string here(bool eip_is_linear) const;
  // Injected interrupts: whether to take one before the instruction at
  // `address` (stops the CPU if so), and the CPU's entry into the handler,
  // which returns where to go on.
  bool interrupt_now(uint64_t address);
  uint64_t enter_interrupt();
  std::string interrupt_label() const;

  machine::Machine& machine_;
  uc_struct* uc_ = nullptr;
  uint16_t stack_segment_;
  uint16_t stack_top_;
  uint16_t load_segment_ = 0;
  bool loaded_ = false;
  MzFile image_;

  uint64_t budget_ = kDefaultInstructionBudget;
  uint64_t instructions_ = 0;
  std::string fault_;
  // The private stack: while SS is stack_ss_, SP may not go below stack_bottom_.
  uint16_t stack_ss_ = 0;
  uint32_t stack_bottom_ = 0;
  uint32_t stack_top_linear_ = 0;  // its top, as an offset in stack_ss_
  uint32_t lowest_sp_ = 0;         // the lowest SP seen on it during the call
  uint16_t lowest_host_sp_ = 0;    // and on the host's stack, by the driver's instructions
  uint16_t last_ss_ = 0;
  // SS as last read, and whether an instruction since may have changed SS,
  // or SP since it was last checked.
  uint16_t ss_ = 0;
  bool ss_stale_ = true;
  bool sp_stale_ = true;
  std::array<uint32_t, 53> deepest_{};

  static constexpr uint32_t kNoAddress = 0xFFFFFFFF;
  InterruptSettings interrupts_;
  uint32_t handler_base_ = 0;   // linear; the handler's code while interrupts are on
  uint32_t handler_bytes_ = 0;
  uint64_t since_interrupt_ = 0;  // driver instructions since the last one
  bool pending_interrupt_ = false;
  bool in_handler_ = false;       // from the interrupt's frame to the IRET
  uint32_t interrupted_at_ = 0;   // linear address of the instruction it came before
  uint16_t interrupted_cs_ = 0, interrupted_ip_ = 0;
  uint32_t previous_address_ = kNoAddress;  // the driver's last instruction
  uint32_t interrupts_taken_ = 0;           // during the call
  uint64_t if_clear_run_ = 0, longest_if_clear_ = 0;  // driver instructions with IF clear
  uint64_t longest_if_clear_seen_ = 0;
  uint64_t interrupts_seen_ = 0;

  // The 80386 clock estimate: each instruction's cost, decoded once per
  // offset of the image (from image_base_); decode_at decodes and caches.
  // The costs are a function of the image's bytes alone, so every backend
  // of a thread that loads the same bytes shares one table (shared_costs).
  struct CachedCost {
    InstructionCost cost;
    bool decoded = false;
  };
  struct CostTable {
    std::vector<uint8_t> image;  // the load image the costs were decoded from
    std::vector<CachedCost> costs;
  };
  static std::shared_ptr<CostTable> shared_costs(const std::vector<uint8_t>& image);
  const InstructionCost& decode_at(uint64_t address);
  uint64_t image_base_ = 0;

  // Without injected interrupts the CPU reports each block it runs (a straight
  // run of instructions, ending at a transfer), not each instruction: each
  // block is decoded once, its clocks charged an instruction at a time as
  // before, and its stack checked at every instruction from the SP it starts
  // with (up to its first instruction whose stack step varies) and the SP the
  // next block starts with (back to its last such instruction). A block with
  // two such instructions could not be checked between them, and is a fault.
  struct BlockStep {
    uint32_t address;
    InstructionCost cost;
  };
  struct Block {
    uint32_t first = 0;  // in block_steps_
    uint32_t count = 0;
    uint32_t first_varying = 0;  // count if none
    uint32_t last_varying = 0;   // count if none
    bool irregular = false;
    // What the instructions after the first add to the clock estimate.
    uint64_t rest_clocks = 0;
    uint32_t rest_io = 0, rest_unknown = 0;
    // SP at the boundaries checked from the block's start (0 to
    // min(first_varying, count - 1)) and from its end (last_varying + 1 to
    // count - 1), as offsets from the SP there: their least and greatest.
    // `plain_*`: every step in that part adds to SP (16 bits) or nothing, so
    // the least offset is the lowest SP unless SP wraps.
    bool plain_start = true, plain_end = true;
    int32_t start_min = 0, start_max = 0, end_min = 0, end_max = 0;
    // Whether SP after the block follows from SP before it (no varying step,
    // none to ESP), by adding `delta` to SP; whether it ends loading SS.
    bool exit_known = false;
    bool ends_loading_ss = false;
    int32_t delta = 0;
  };
  static constexpr uint32_t kNoBlock = 0xFFFFFFFF;
  uint32_t block_at(uint64_t address, uint32_t size);
  void clear_blocks();
  void use_block_hook(bool on);
  // Checks the private stack (or notes the host stack's depth) before the
  // instruction at `address`, with SS held since the instruction before if `held`.
  void check_stack(uint32_t esp, uint16_t ss, bool held, uint32_t address);
  // Checks the open block's instructions after its last varying one, from
  // the ESP after it.
  void close_block(uint32_t esp_after);
  // Checks the boundaries first..last of block `run`, ESP being `esp` before
  // instruction first (forward) or after instruction last (backward).
  void check_forward(const Block& run, uint32_t esp, uint16_t ss, bool held, uint32_t last);
  void check_backward(const Block& run, uint32_t esp_after, uint16_t ss);
  bool note_lowest(uint32_t esp, int32_t least, int32_t most, bool on_private);
  // A direct-mapped cache in front of block_index_.
  static constexpr uint32_t kBlockCacheSize = 1u << 14;
  struct BlockCacheEntry {
    uint64_t key = ~uint64_t{0};
    uint32_t index = 0;
  };
  std::vector<BlockCacheEntry> block_cache_ = std::vector<BlockCacheEntry>(kBlockCacheSize);
  bool block_mode_ = true;
  size_t trace_hook_ = 0;
  std::unordered_map<uint64_t, uint32_t> block_index_;
  std::vector<Block> blocks_;
  std::vector<BlockStep> block_steps_;
  uint32_t open_block_ = kNoBlock;
  uint32_t esp_ = 0;  // ESP, when it follows from the last block (esp_known_)
  bool esp_known_ = false;
  uint16_t open_ss_ = 0;
  Clocks386 clocks386_;
  ClockCount clock_count_;
  std::shared_ptr<CostTable> cost_table_;
  CachedCost* cost_cache_ = nullptr;  // cost_table_'s costs
  uint64_t cost_cache_size_ = 0;
  InstructionCost outside_cost_;
};

}  // namespace host
