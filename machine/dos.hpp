// DOS's memory services over a real memory-control-block arena kept inside the
// memory model, and string output. Every call is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

class Memory;
class Guard;

// Register-level outcome of a DOS call: carry set on failure, AX the segment
// or the error code, BX the size DOS reports back on failure.
struct DosReply {
  bool carry = false;
  uint16_t ax = 0;
  uint16_t bx = 0;
};

struct DosCall {
  uint8_t function;  // 0x48, 0x49, 0x4A, 0x09
  uint16_t bx;       // paragraphs requested (48h, 4Ah)
  uint16_t es;       // block segment (49h, 4Ah)
  DosReply reply;
  std::string text;  // 09h: the string printed, without its '$'
};

struct ArenaBlock {
  uint16_t mcb;        // segment of the control block; the block itself is mcb + 1
  uint8_t signature;   // 'M' or 'Z'
  uint16_t owner;      // 0: free
  uint16_t paragraphs;
};

class Dos {
 public:
  static constexpr uint16_t kErrorArenaTrashed = 7;
  static constexpr uint16_t kErrorNoMemory = 8;
  static constexpr uint16_t kErrorBadBlock = 9;

  Dos(Memory& memory, Guard* guard = nullptr) : memory_(memory), guard_(guard) {}

  // Lays one free block over [first_mcb, end) where end is the first paragraph
  // past the arena (0xA000 for conventional memory).
  void init_arena(uint16_t first_mcb, uint16_t end);
  void set_owner(uint16_t psp) { owner_ = psp; }  // stamped on allocated blocks

  // While the driver runs, blocks it allocates are owned by it for the guard
  // (label "dos block SSSS") until it frees them.
  void set_driver_active(bool on) { driver_active_ = on; }

  DosReply allocate(uint16_t paragraphs);            // 48h, BX in
  DosReply free(uint16_t segment);                   // 49h, ES in
  // 4Ah, ES and BX in. A block that cannot grow as far as asked is made as
  // large as it can be (error 8, BX that size), as DOS 2.1 and later do.
  DosReply resize(uint16_t segment, uint16_t paras);
  void print(const std::string& text);               // 09h, text without '$'

  // 09h at the register level: reads segment:offset up to '$' (at most 64 KB).
  void print_at(uint16_t segment, uint16_t offset);

  std::vector<ArenaBlock> blocks() const;  // walks the chain; empty if damaged
  uint16_t largest_free() const;

  const std::string& output() const { return output_; }
  const std::vector<DosCall>& log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  Memory& memory_;
  Guard* guard_;
  uint16_t first_mcb_ = 0;
  uint16_t arena_end_ = 0;  // first paragraph past the arena
  uint16_t owner_ = 0x0008;
  bool driver_active_ = false;
  std::string output_;
  std::vector<DosCall> log_;
};

}  // namespace machine
