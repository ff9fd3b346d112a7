// A whole host session as the fuzzer sees it: the session's options, the data
// blocks the host places in its memory, and the calls it makes. Any byte
// string decodes to a valid plan, so the fuzzer's mutations always reach the
// driver; a plan encodes back to bytes, so call scripts can seed the corpus.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

struct PlannedBlock {
  std::vector<uint8_t> bytes;
  // Placed at at_segment:at_offset instead of the next free place of the
  // host's data area (a segment's end, for strings that wrap).
  bool fixed = false;
  uint16_t at_segment = 0, at_offset = 0;
};

// Where a far-pointer argument points. Block pointers are relative to a data
// block, scratch and table pointers to the driver's ScratchBuffer and
// ScaleTable as they are when the call is made (segment 0 when there is none).
enum class PointerKind : uint8_t { block, scratch, table, raw };

struct PlannedPointer {
  PointerKind kind = PointerKind::raw;
  uint16_t block = 0;    // for block pointers
  uint16_t offset = 0;   // added to the block's or buffer's address, modulo 65536
  uint16_t segment = 0;  // for raw pointers
};

// One argument: a word, or a far pointer that stands for two words.
struct PlannedArg {
  bool is_pointer = false;
  uint16_t word = 0;
  PlannedPointer pointer;
};

struct PlannedCall {
  uint8_t slot = 0;
  std::vector<PlannedArg> args;
};

struct SessionPlan {
  uint16_t host_magic = 0xA55A;
  std::optional<uint16_t> free_paragraphs;  // DOS memory left free after driver_entry
  // A hardware interrupt after every this many instructions of the real
  // image (0: none); in bytes only kInterruptEvery can be encoded.
  uint16_t interrupt_every = 0;
  std::vector<PlannedBlock> blocks;
  std::vector<PlannedCall> calls;
};

// The fuzzer's limits: calls of one session, and bytes of the host's data
// area its blocks fill.
inline constexpr size_t kMaxCalls = 400;
inline constexpr size_t kMaxBlockBytes = 0xD000;
// How often a session with interrupts is interrupted: every few hundred
// instructions, so that most calls of any length are.
inline constexpr uint16_t kInterruptEvery = 157;

SessionPlan decode_session(std::span<const uint8_t> bytes);
// The bytes that decode to exactly this plan (block pointers by index, words
// literally); plans with more than 255 blocks cannot be encoded.
std::vector<uint8_t> encode_session(const SessionPlan& plan);

// Argument words a call takes, a pointer counting two.
unsigned word_count(const PlannedCall& call);

}  // namespace fuzz
