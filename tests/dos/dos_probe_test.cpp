// Our DOS model against DOSBox's DOS: allocate, free and resize, with blocks
// that fit and blocks that do not, a block grown past its neighbour, a bad
// segment, a zero-sized block. With the same free memory left at the top of
// both arenas, every reply must be the same, segments included.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "dos/call_file_format.h"
#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/backends/session.hpp"

namespace {

constexpr uint16_t kFree = 1000;
// The control block of the free memory left at the top of the arena.
constexpr uint16_t kTop = 0x9FFF - kFree - 1;

class DosProbe {
 public:
  explicit DosProbe(machine::Dos& dos) : dos_(dos) {}

  uint16_t allocate(uint16_t paragraphs) {
    put(VGW_CALL_TAG_DOS_ALLOCATE), put16(paragraphs);
    const machine::DosReply r = dos_.allocate(paragraphs);
    char text[64];
    if (!r.carry)
      std::snprintf(text, sizeof text, "dos 48h %04X: ok %04X", paragraphs, r.ax);
    else
      std::snprintf(text, sizeof text, "dos 48h %04X: error %04X largest %04X", paragraphs, r.ax,
                    r.bx);
    expected_.push_back(text);
    return r.carry ? 0 : r.ax;
  }
  void free(uint16_t segment) {
    put(VGW_CALL_TAG_DOS_FREE), put16(segment);
    const machine::DosReply r = dos_.free(segment);
    char text[64];
    if (!r.carry)
      std::snprintf(text, sizeof text, "dos 49h %04X: ok", segment);
    else
      std::snprintf(text, sizeof text, "dos 49h %04X: error %04X", segment, r.ax);
    expected_.push_back(text);
  }
  void resize(uint16_t segment, uint16_t paragraphs) {
    put(VGW_CALL_TAG_DOS_RESIZE), put16(segment), put16(paragraphs);
    const machine::DosReply r = dos_.resize(segment, paragraphs);
    char text[64];
    if (!r.carry)
      std::snprintf(text, sizeof text, "dos 4Ah %04X %04X: ok", segment, paragraphs);
    else
      std::snprintf(text, sizeof text, "dos 4Ah %04X %04X: error %04X largest %04X", segment,
                    paragraphs, r.ax, r.bx);
    expected_.push_back(text);
  }
  void largest() { allocate(0xFFFF); }
  // The control blocks from `from` on, as the model's chain holds them.
  void chain(uint16_t from) {
    put(VGW_CALL_TAG_DOS_CHAIN), put16(from);
    std::string text = "chain:";
    char buf[32];
    for (const machine::ArenaBlock& b : dos_.blocks()) {
      if (b.mcb < from) continue;
      std::snprintf(buf, sizeof buf, " %04X %c %s %04X", b.mcb, b.signature,
                    b.owner ? "used" : "free", b.paragraphs);
      text += buf;
    }
    expected_.push_back(text);
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<std::string>& expected() const { return expected_; }

 private:
  void put(uint32_t b) { bytes_.push_back(static_cast<uint8_t>(b)); }
  void put16(uint16_t w) { put(w & 0xFF), put(w >> 8); }
  machine::Dos& dos_;
  std::vector<uint8_t> bytes_;
  std::vector<std::string> expected_;
};

// A chain with each run of free blocks as the one block DOS joins it into
// when it next searches: DOSBox joins all of them at every allocation, DOS
// (and the model) those it passes. Other lines stay as they are.
std::string canonical(const std::string& line) {
  if (line.rfind("chain:", 0) != 0) return line;
  std::istringstream in(line.substr(6));
  struct Block {
    std::string mcb, signature, state;
    unsigned size;
  };
  std::vector<Block> blocks;
  Block b;
  std::string size;
  while (in >> b.mcb >> b.signature >> b.state >> size) {
    b.size = static_cast<unsigned>(std::stoul(size, nullptr, 16));
    if (!blocks.empty() && blocks.back().state == "free" && b.state == "free") {
      blocks.back().size += 1 + b.size;
      blocks.back().signature = b.signature;
    } else {
      blocks.push_back(b);
    }
  }
  std::string out = "chain:";
  char buf[16];
  for (const Block& k : blocks) {
    std::snprintf(buf, sizeof buf, "%04X", k.size);
    out += " " + k.mcb + " " + k.signature + " " + k.state + " " + buf;
  }
  return out;
}

TEST(DosProbe, TheModelAnswersAsDosboxsDosDoes) {
  host::SessionOptions options;
  options.backend = host::BackendKind::native;
  options.free_paragraphs = kFree;
  host::Session session(options);
  DosProbe p(session.machine().dos);

  const uint16_t a = p.allocate(100);
  const uint16_t b = p.allocate(200);
  p.allocate(2000);  // more than is left
  p.resize(a, 150);  // its neighbour is taken
  p.largest();
  p.free(b);
  p.resize(a, 250);  // into the neighbour's freed space
  p.largest();
  p.resize(a, 5000);  // past everything there is
  p.largest();        // shows what the failed growth did to the block
  p.resize(a, 50);
  p.largest();
  p.free(static_cast<uint16_t>(a + 1));  // not a block
  p.resize(static_cast<uint16_t>(a + 1), 10);
  const uint16_t c = p.allocate(0);  // a block of no paragraphs
  p.largest();
  p.free(c);
  p.free(a);
  p.largest();
  const uint16_t all = p.allocate(kFree);  // exactly what is free
  p.allocate(1);
  p.free(all);
  const uint16_t most = p.allocate(kFree - 1);  // leaves an empty free block behind it
  p.allocate(0);
  p.largest();
  p.free(most);
  p.largest();

  // Then at random: holes of every size, first fit among them, joins of
  // freed neighbours, blocks grown and shrunk. A freed block is never touched
  // again: what DOSBox does then is its own (4Ah on a freed block joins every
  // free block of the arena first and takes the block for the caller).
  std::mt19937 rng(7);
  std::vector<uint16_t> held;
  for (int step = 0; step < 300; ++step) {
    const uint32_t k = rng() % 10;
    if (k < 4 || held.empty()) {
      const uint16_t n = static_cast<uint16_t>(rng() % 4 == 0 ? rng() % 400 : rng() % 60);
      if (const uint16_t s = p.allocate(n); s != 0) held.push_back(s);
    } else if (k < 7) {
      const size_t i = rng() % held.size();
      p.free(held[i]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (k < 9) {
      p.resize(held[rng() % held.size()], static_cast<uint16_t>(rng() % 300));
    } else {
      p.largest();
    }
    p.chain(kTop);
  }
  for (uint16_t s : held) p.free(s);
  p.largest();

  std::vector<uint8_t> file = host::compile_call_file(host::parse_call_script("", "dos.calls"));
  file.pop_back();
  file.insert(file.end(), p.bytes().begin(), p.bytes().end());
  file.push_back(VGW_CALL_TAG_END);
  host::DosboxJob job;
  job.call_file = file;
  job.planes = false;
  job.free_paragraphs = kFree;
  const host::DosboxOutcome o = host::run_in_dosbox({job}).at(0);
  ASSERT_TRUE(o.finished) << o.output;
  ASSERT_EQ(o.results.size(), 1 + p.expected().size()) << o.output;  // driver_entry first
  for (size_t i = 0; i < p.expected().size(); ++i) {
    EXPECT_EQ(canonical(o.results[1 + i]), canonical(p.expected()[i])) << "call " << i;
  }
  EXPECT_TRUE(o.chain_intact) << o.output;
}

}  // namespace
