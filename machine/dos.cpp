#include "machine/dos.hpp"

#include <algorithm>
#include <cstdio>

#include "machine/guard.hpp"
#include "machine/memory.hpp"

namespace machine {

namespace {

constexpr uint8_t kMore = 'M';
constexpr uint8_t kLast = 'Z';
constexpr uint32_t kParagraph = 16;

struct Mcb {
  uint8_t signature;
  uint16_t owner;
  uint16_t size;
};

uint32_t base(uint16_t segment) {
  return static_cast<uint32_t>(segment) * kParagraph;
}

Mcb read_mcb(const Memory& m, uint16_t mcb) {
  const uint32_t a = base(mcb);
  return Mcb{m.read8(a), m.read16(a + 1), m.read16(a + 3)};
}

// Signature, owner and size; the reserved bytes and the name stay as they are.
void write_mcb(Memory& m, uint16_t mcb, const Mcb& b) {
  const uint32_t a = base(mcb);
  m.write8(a, b.signature);
  m.write16(a + 1, b.owner);
  m.write16(a + 3, b.size);
}

// A control block made from scratch: the whole paragraph, reserved bytes zero.
void create_mcb(Memory& m, uint16_t mcb, const Mcb& b) {
  const uint32_t a = base(mcb);
  for (uint32_t i = 0; i < kParagraph; ++i) m.write8(a + i, 0);
  write_mcb(m, mcb, b);
}

// The paragraph after the block: the next control block, or the arena end.
uint32_t block_end(uint16_t mcb, const Mcb& b) {
  return static_cast<uint32_t>(mcb) + 1 + b.size;
}

std::string block_label(uint16_t segment) {
  char text[16];
  std::snprintf(text, sizeof text, "dos block %04X", static_cast<unsigned>(segment));
  return text;
}

DosReply fail(uint16_t code, uint16_t bx = 0) {
  return DosReply{true, code, bx};
}

// A chain entry is sound when its signature is known and it ends inside the
// arena; an 'M' block must leave room for the control block that follows it.
bool sound(uint16_t mcb, const Mcb& b, uint16_t arena_end) {
  if (b.signature != kMore && b.signature != kLast) return false;
  const uint32_t end = block_end(mcb, b);
  return b.signature == kLast ? end <= arena_end : end < arena_end;
}

// Joins the free blocks that follow block `mcb` into `b` (in `b` only: the
// caller writes it back); false when the chain is damaged on the way.
bool absorb_free_followers(const Memory& m, uint16_t mcb, Mcb& b, uint16_t arena_end) {
  while (b.signature == kMore) {
    const uint16_t next = static_cast<uint16_t>(block_end(mcb, b));
    const Mcb n = read_mcb(m, next);
    if (!sound(next, n, arena_end)) return false;
    if (n.owner != 0) break;
    b.size = static_cast<uint16_t>(b.size + 1 + n.size);
    b.signature = n.signature;
  }
  return true;
}

// DOS takes the paragraph below `segment` for the block's control block when
// its signature is 'M' or 'Z'; it does not walk the chain to check (a segment
// freed twice, whose block has since been joined into another, still passes).
bool has_block_signature(const Memory& m, uint16_t segment) {
  const uint8_t signature = m.read8(base(static_cast<uint16_t>(segment - 1)));
  return signature == kMore || signature == kLast;
}

}  // namespace

void Dos::init_arena(uint16_t first_mcb, uint16_t end) {
  first_mcb_ = first_mcb;
  arena_end_ = end;
  const uint16_t size = end > first_mcb ? static_cast<uint16_t>(end - first_mcb - 1) : 0;
  create_mcb(memory_, first_mcb, Mcb{kLast, 0, size});
}

DosReply Dos::allocate(uint16_t paragraphs) {
  DosReply reply = fail(kErrorArenaTrashed);
  uint16_t largest = 0;
  uint16_t mcb = first_mcb_;
  bool damaged = false;
  for (;;) {
    Mcb b = read_mcb(memory_, mcb);
    if (!sound(mcb, b, arena_end_)) {
      damaged = true;
      break;
    }
    if (b.owner == 0) {
      // Join the free blocks that follow, as DOS does while it searches.
      const uint16_t size_found = b.size;
      damaged = !absorb_free_followers(memory_, mcb, b, arena_end_);
      if (b.size != size_found) write_mcb(memory_, mcb, b);
      if (damaged) break;
      if (b.size >= paragraphs) {
        if (b.size > paragraphs) {
          create_mcb(memory_, static_cast<uint16_t>(mcb + 1 + paragraphs),
                     Mcb{b.signature, 0, static_cast<uint16_t>(b.size - paragraphs - 1)});
          b.signature = kMore;
          b.size = paragraphs;
        }
        b.owner = owner_;
        write_mcb(memory_, mcb, b);
        const uint16_t segment = static_cast<uint16_t>(mcb + 1);
        reply = DosReply{false, segment, 0};
        if (driver_active_ && guard_) {
          guard_->own(base(segment), base(segment) + paragraphs * kParagraph, block_label(segment));
        }
        break;
      }
      largest = std::max(largest, b.size);
    }
    if (b.signature == kLast) {
      reply = fail(kErrorNoMemory, largest);
      break;
    }
    mcb = static_cast<uint16_t>(block_end(mcb, b));
  }
  if (damaged) reply = fail(kErrorArenaTrashed);
  log_.push_back(DosCall{0x48, paragraphs, 0, reply, {}});
  return reply;
}

DosReply Dos::free(uint16_t segment) {
  const uint16_t mcb = static_cast<uint16_t>(segment - 1);
  DosReply reply;
  if (!has_block_signature(memory_, segment)) {
    reply = fail(kErrorBadBlock);  // 49h has no other error
  } else {
    Mcb b = read_mcb(memory_, mcb);
    b.owner = 0;
    write_mcb(memory_, mcb, b);
    reply = DosReply{false, segment, 0};
    if (guard_) guard_->disown(block_label(segment));
  }
  log_.push_back(DosCall{0x49, 0, segment, reply, {}});
  return reply;
}

DosReply Dos::resize(uint16_t segment, uint16_t paras) {
  const uint16_t mcb = static_cast<uint16_t>(segment - 1);
  DosReply reply;
  Mcb b = read_mcb(memory_, mcb);
  if (!has_block_signature(memory_, segment) || !sound(mcb, b, arena_end_)) {
    // A segment that is no block is a damaged arena to 4Ah (to 49h it is a
    // bad block); BX stays as the caller set it.
    reply = fail(kErrorArenaTrashed, paras);
  } else {
    if (!absorb_free_followers(memory_, mcb, b, arena_end_)) {
      // Nothing was written yet: the chain stays as it was found.
      reply = fail(kErrorArenaTrashed, paras);
    } else {
      // A block that cannot grow as far as asked grows as far as it can.
      const uint16_t available = b.size;
      const bool fits = available >= paras;
      const uint16_t keep = fits ? paras : available;
      if (b.size > keep) {
        create_mcb(memory_, static_cast<uint16_t>(mcb + 1 + keep),
                   Mcb{b.signature, 0, static_cast<uint16_t>(b.size - keep - 1)});
        b.signature = kMore;
        b.size = keep;
      }
      write_mcb(memory_, mcb, b);
      reply = fits ? DosReply{false, segment, 0} : fail(kErrorNoMemory, available);
      if (guard_) {
        const std::string label = block_label(segment);
        const bool held = std::any_of(guard_->owned().begin(), guard_->owned().end(),
                                      [&](const Guard::Range& r) { return r.label == label; });
        if (held) {
          guard_->disown(label);
          guard_->own(base(segment), base(segment) + uint32_t{keep} * kParagraph, label);
        }
      }
    }
  }
  log_.push_back(DosCall{0x4A, paras, segment, reply, {}});
  return reply;
}

void Dos::print(const std::string& text) {
  output_ += text;
  log_.push_back(DosCall{0x09, 0, 0, DosReply{}, text});
}

void Dos::print_at(uint16_t segment, uint16_t offset) {
  std::string text;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = memory_.read8(linear(segment, static_cast<uint16_t>(offset + i)));
    if (c == '$') break;
    text.push_back(static_cast<char>(c));
  }
  print(text);
}

std::vector<ArenaBlock> Dos::blocks() const {
  std::vector<ArenaBlock> out;
  uint16_t mcb = first_mcb_;
  for (;;) {
    const Mcb b = read_mcb(memory_, mcb);
    if (!sound(mcb, b, arena_end_)) return {};
    out.push_back(ArenaBlock{mcb, b.signature, b.owner, b.size});
    if (b.signature == kLast) return out;
    mcb = static_cast<uint16_t>(block_end(mcb, b));
  }
}

uint16_t Dos::largest_free() const {
  // Runs of adjacent free blocks count as the one block DOS would join them into.
  uint16_t largest = 0;
  uint32_t run = 0;
  bool in_run = false;
  for (const ArenaBlock& b : blocks()) {
    if (b.owner != 0) {
      in_run = false;
      continue;
    }
    run = in_run ? run + 1 + b.paragraphs : b.paragraphs;
    in_run = true;
    largest = std::max<uint16_t>(largest, static_cast<uint16_t>(run));
  }
  return largest;
}

}  // namespace machine
