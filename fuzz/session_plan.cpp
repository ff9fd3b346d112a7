#include "fuzz/session_plan.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "fuzz/call_contract.hpp"
#include "host/backends/operations.hpp"

namespace fuzz {

namespace {

// The input, read front to back; past its end every byte reads 0.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return pos_ >= bytes_.size(); }
  uint8_t byte() { return done() ? 0 : bytes_[pos_++]; }
  uint16_t word() {
    const uint8_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class Writer {
 public:
  void byte(uint8_t b) { out.push_back(b); }
  void word(uint16_t w) {
    byte(static_cast<uint8_t>(w));
    byte(static_cast<uint8_t>(w >> 8));
  }
  std::vector<uint8_t> out;
};

// Values the driver's edges turn on: the screen's and the banks' limits, the
// 16-bit extremes, powers of two and their neighbours, the off-screen offsets.
constexpr std::array<uint16_t, 64> kInteresting = {
    0,      1,      2,      3,      4,      5,      7,      8,      9,      15,     16,
    17,     31,     32,     63,     64,     100,    127,    128,    255,    256,    511,
    512,    513,    766,    767,    768,    1016,   1022,   1023,   1024,   1025,   2047,
    2048,   4095,   8191,   8192,   16383,  16384,  32766,  32767,  32768,  32769,  0xFFFF,
    0xFFFE, 0xFFF9, 0xFFF8, 0xFF81, 0xFF80, 0xFF00, 0xFE01, 0xFE00, 0xFD01, 0xFD00, 0xFC01,
    0xFC00, 0xC000, 0x8080, 0x80E8, 0x80C8, 0x7F80, 0x4000, 0x0101, 0x00FF,
};

constexpr uint16_t kFreeParagraphs[] = {150, 300, 1030, 1300, 2000, 5000};
constexpr uint8_t kLongHeader = 0x80;
// In a long header's block-count byte of 0xF0 and above: interrupts.
constexpr uint8_t kLiteralBlockCount = 0xF0;
constexpr uint8_t kInterruptsBit = 0x02;
constexpr uint16_t kShortMaxScale[8] = {1, 1, 2, 4, 8, 31, 0, 1000};
constexpr size_t kShortBlocks[4] = {0, 0, 1, 3};
// The views of the prologue: set_window then set_origin.
constexpr int16_t kViews[4][6] = {
    {0, 0, 1023, 767, 0, 0},            // the screen, pixel for pixel
    {-2000, -2000, 6000, 6000, 0, 0},   // a window far larger than the screen
    {0, 0, 1023, 767, 200, 300},        // pushed past the right and bottom edges
    {0, 0, 1023, 767, -300, -200},      // pushed past the left and top edges
};
constexpr uint16_t kFixedSegments[] = {0x3000, 0x4000, 0x5000, 0x6000};
constexpr uint16_t kFixedLiteral = 0x80;  // placement byte: a literal segment word follows
constexpr size_t kMaxFixedBlock = 0x4000;
constexpr size_t kMaxBlocks = 255;

enum BlockKind : uint8_t { zero, raw, counted, cstring, words, pattern, ascii, counted_ascii };
enum PointerTag : uint8_t {
  tag_block, tag_block_near, tag_block_at, tag_scratch, tag_table, tag_low, tag_raw, tag_block_end,
};
constexpr uint8_t kLiteralWord = 0xC0;

// An argument word: small values, coordinates near the screen, the
// interesting values, or any word at all.
uint16_t decode_word(Reader& r) {
  const uint8_t t = r.byte();
  if (t < 0x40) return static_cast<uint16_t>(t - 0x20);
  if (t < 0x80) return static_cast<uint16_t>((((t & 0x3F) << 8) | r.byte()) - 0x2000);
  if (t < kLiteralWord) return kInteresting[t & 0x3F];
  return r.word();
}

uint8_t printable(uint8_t b) { return static_cast<uint8_t>((b & 0x80) | (0x20 + (b & 0x7F) % 96)); }

size_t block_size(Reader& r, uint8_t size_class) {
  switch (size_class) {
    case 0:
      return r.byte();
    case 1:
      return size_t{r.byte()} * 16;
    case 2:
      return r.word() & 0x3FFF;
    default:
      return r.word();
  }
}

PlannedBlock decode_block(Reader& r, size_t& sequential_bytes) {
  const uint8_t k = r.byte();
  const uint8_t kind = k & 7, placement = (k >> 3) & 3;
  const bool flag = (k >> 5) & 1;
  PlannedBlock b;
  if (placement == 3) {
    b.fixed = true;
    const uint8_t s = r.byte();
    b.at_segment = (s & kFixedLiteral) ? r.word() : kFixedSegments[s & 3];
    b.at_offset = r.word();
  }
  size_t n = block_size(r, static_cast<uint8_t>(k >> 6));
  switch (kind) {
    case zero:
      b.bytes.assign(n, 0);
      break;
    case raw:
      for (size_t i = 0; i < n; ++i) b.bytes.push_back(r.byte());
      break;
    case counted:
      b.bytes.push_back(r.byte());  // the length it claims, whatever follows
      for (size_t i = 0; i < n; ++i) b.bytes.push_back(r.byte());
      break;
    case cstring:
      for (size_t i = 0; i < n; ++i) b.bytes.push_back(r.byte());
      if (!flag) b.bytes.push_back(0);
      break;
    case words:
      for (size_t i = 0; i < n; ++i) {
        const uint16_t w = decode_word(r);
        b.bytes.push_back(static_cast<uint8_t>(w));
        b.bytes.push_back(static_cast<uint8_t>(w >> 8));
      }
      break;
    case pattern:
      b.bytes.assign(n, r.byte());
      break;
    case ascii:
      for (size_t i = 0; i < n; ++i) b.bytes.push_back(printable(r.byte()));
      if (!flag) b.bytes.push_back(0);
      break;
    default:  // counted_ascii
      n = std::min<size_t>(n, 255);
      b.bytes.push_back(static_cast<uint8_t>(n));
      for (size_t i = 0; i < n; ++i) b.bytes.push_back(printable(r.byte()));
      break;
  }
  if (b.fixed) {
    if (b.bytes.size() > kMaxFixedBlock) b.bytes.resize(kMaxFixedBlock);
  } else {
    const size_t room = kMaxBlockBytes - sequential_bytes;
    if (b.bytes.size() > room) b.bytes.resize(room);
    sequential_bytes += (b.bytes.size() + 1) & ~size_t{1};
    sequential_bytes = std::min(sequential_bytes, kMaxBlockBytes);
  }
  return b;
}

PlannedPointer decode_pointer(Reader& r, const std::vector<PlannedBlock>& blocks) {
  const uint8_t t = r.byte();
  const uint8_t tag = t & 7;
  const uint16_t count = static_cast<uint16_t>(blocks.size());
  PlannedPointer p;
  const bool to_block = tag == tag_block || tag == tag_block_near || tag == tag_block_at || tag == tag_block_end;
  if (to_block && count == 0) return p;  // no blocks: the null pointer 0:0
  switch (tag) {
    case tag_block:
    case tag_block_near:
    case tag_block_end:
      p.kind = PointerKind::block;
      p.block = static_cast<uint16_t>((t >> 3) % count);
      if (tag == tag_block_near) p.offset = static_cast<uint16_t>(static_cast<int8_t>(r.byte()));
      if (tag == tag_block_end) p.offset = static_cast<uint16_t>(blocks[p.block].bytes.size());
      break;
    case tag_block_at:
      p.kind = PointerKind::block;
      p.block = static_cast<uint16_t>(r.byte() % count);
      p.offset = r.word();
      break;
    case tag_scratch:
    case tag_table:
      p.kind = tag == tag_scratch ? PointerKind::scratch : PointerKind::table;
      p.offset = r.word();
      break;
    case tag_low:
      p.offset = static_cast<uint16_t>(r.byte() * 4);  // the interrupt vectors, 0:0 among them
      break;
    default:  // tag_raw
      p.segment = r.word();
      p.offset = r.word();
      break;
  }
  return p;
}

PlannedCall decode_call(Reader& r, const std::vector<PlannedBlock>& blocks) {
  PlannedCall c;
  c.slot = static_cast<uint8_t>(r.byte() % host::kOperations.size());
  const unsigned words = host::operation_at(c.slot).words;
  for (unsigned w = 0; w < words;) {
    PlannedArg a;
    if (is_pointer_word(c.slot, w)) {
      a.is_pointer = true;
      a.pointer = decode_pointer(r, blocks);
      w += 2;
    } else {
      a.word = decode_word(r);
      w += 1;
    }
    c.args.push_back(a);
  }
  return c;
}

PlannedArg word_arg(uint16_t w) { return PlannedArg{false, w, {}}; }
PlannedArg block_arg(uint16_t block) { return PlannedArg{true, 0, PlannedPointer{PointerKind::block, block, 0, 0}}; }

enum Prologue : uint8_t { kFullPrologue, kOpenOnly, kNoPrologue };

// The calls that most sessions begin with: the display opened with a
// ScaleTable for max_scale, then a window and an origin.
void add_prologue(SessionPlan& plan, uint8_t mode, uint16_t max_scale, uint8_t view) {
  if (mode == kNoPrologue) return;
  const uint16_t seg = static_cast<uint16_t>(plan.blocks.size());
  plan.blocks.push_back(PlannedBlock{{0, 0}});
  plan.blocks.push_back(PlannedBlock{{0xEE}});
  std::vector<PlannedCall> prologue;
  prologue.reserve(3);
  prologue.push_back(PlannedCall{0, {block_arg(seg), word_arg(max_scale), block_arg(static_cast<uint16_t>(seg + 1))}});
  if (mode == kFullPrologue) {
    const int16_t* v = kViews[view & 3];
    auto w = [](int16_t x) { return word_arg(static_cast<uint16_t>(x)); };
    prologue.push_back(PlannedCall{11, {w(v[0]), w(v[1]), w(v[2]), w(v[3])}});
    prologue.push_back(PlannedCall{12, {w(v[4]), w(v[5])}});
  }
  plan.calls.insert(plan.calls.begin(), prologue.begin(), prologue.end());
}

}  // namespace

unsigned word_count(const PlannedCall& call) {
  unsigned n = 0;
  for (const PlannedArg& a : call.args) n += a.is_pointer ? 2 : 1;
  return n;
}

SessionPlan decode_session(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  SessionPlan plan;
  const uint8_t h0 = r.byte();
  uint8_t prologue = kFullPrologue;
  uint8_t view = 0;
  uint16_t max_scale = 1;
  size_t block_count = 0;
  if (!(h0 & kLongHeader)) {
    // The common session in one byte: the display opened with all of DOS's
    // memory; bits 0-2 the largest divisor, bits 3-4 the view (the screen
    // pixel for pixel, or a window and origin that map beyond its edges),
    // bits 5-6 now and then a few blocks.
    max_scale = kShortMaxScale[h0 & 7];
    view = (h0 >> 3) & 3;
    block_count = kShortBlocks[(h0 >> 5) & 3];
  } else {
    // Bits 0-1 the prologue, 2-3 host_magic, 4-6 the DOS memory left free;
    // then the largest divisor and the number of blocks: below 0xF0 modulo
    // 12, else in the next byte, with bit 1 set for a session with
    // hardware interrupts.
    prologue = (h0 & 3) == 1 ? kOpenOnly : (h0 & 3) == 2 ? kNoPrologue : kFullPrologue;
    switch ((h0 >> 2) & 3) {
      case 1: plan.host_magic = 0xA55B; break;
      case 2: plan.host_magic = 0x0000; break;
      case 3: plan.host_magic = r.word(); break;
      default: plan.host_magic = 0xA55A; break;
    }
    const uint8_t free_mode = (h0 >> 4) & 7;
    if (free_mode == 7) {
      plan.free_paragraphs = static_cast<uint16_t>(r.word() & 0x7FFF);
    } else if (free_mode != 0) {
      plan.free_paragraphs = kFreeParagraphs[free_mode - 1];
    }
    const uint8_t h1 = r.byte();
    max_scale = h1 == 0 ? 1 : h1 == 1 ? 0 : h1;
    const uint8_t h2 = r.byte();
    if (h2 >= kLiteralBlockCount) {
      if (h2 & kInterruptsBit) plan.interrupt_every = kInterruptEvery;
      block_count = r.byte();
    } else {
      block_count = h2 % 12;
    }
  }
  size_t sequential = 0;
  for (size_t i = 0; i < block_count && !r.done(); ++i) plan.blocks.push_back(decode_block(r, sequential));
  while (!r.done() && plan.calls.size() < kMaxCalls) plan.calls.push_back(decode_call(r, plan.blocks));
  add_prologue(plan, prologue, max_scale, view);
  return plan;
}

std::vector<uint8_t> encode_session(const SessionPlan& plan) {
  if (plan.blocks.size() > kMaxBlocks) throw std::invalid_argument("more than 255 data blocks");
  if (plan.calls.size() > kMaxCalls) throw std::invalid_argument("more than " + std::to_string(kMaxCalls) + " calls");
  Writer w;
  const uint8_t free_mode = plan.free_paragraphs ? 7 : 0;
  w.byte(static_cast<uint8_t>(kLongHeader | 2 | (3 << 2) | (free_mode << 4)));  // no prologue, a literal magic
  w.word(plan.host_magic);
  if (plan.free_paragraphs) w.word(*plan.free_paragraphs);
  w.byte(0);
  w.byte(static_cast<uint8_t>(kLiteralBlockCount | (plan.interrupt_every ? kInterruptsBit : 0)));
  w.byte(static_cast<uint8_t>(plan.blocks.size()));
  size_t sequential = 0;
  for (const PlannedBlock& b : plan.blocks) {
    const size_t limit = b.fixed ? kMaxFixedBlock : kMaxBlockBytes - sequential;
    if (b.bytes.size() > limit) throw std::invalid_argument("a data block too large for the fuzzer's host");
    if (!b.fixed) sequential += (b.bytes.size() + 1) & ~size_t{1};
    w.byte(static_cast<uint8_t>(raw | (b.fixed ? 3 << 3 : 0) | (3 << 6)));
    if (b.fixed) {
      w.byte(kFixedLiteral);
      w.word(b.at_segment);
      w.word(b.at_offset);
    }
    w.word(static_cast<uint16_t>(b.bytes.size()));
    for (uint8_t byte : b.bytes) w.byte(byte);
  }
  for (const PlannedCall& c : plan.calls) {
    w.byte(c.slot);
    for (const PlannedArg& a : c.args) {
      if (!a.is_pointer) {
        w.byte(kLiteralWord);
        w.word(a.word);
        continue;
      }
      const PlannedPointer& p = a.pointer;
      switch (p.kind) {
        case PointerKind::block:
          w.byte(tag_block_at);
          w.byte(static_cast<uint8_t>(p.block));
          w.word(p.offset);
          break;
        case PointerKind::scratch:
        case PointerKind::table:
          w.byte(p.kind == PointerKind::scratch ? tag_scratch : tag_table);
          w.word(p.offset);
          break;
        case PointerKind::raw:
          w.byte(tag_raw);
          w.word(p.segment);
          w.word(p.offset);
          break;
      }
    }
  }
  return w.out;
}

}  // namespace fuzz
