// Fingerprints of what the driver leaves behind, for checking that a change
// made for speed or size alters nothing a host can see: for each call script
// given and for each of a number of generated call sequences over all 52
// operations, one line with a hash of every call's result, all of video
// memory, conventional memory outside the image, the driver's state record,
// the VGA registers the driver may touch, the DOS and BIOS logs and the guard's
// records. Run it before and after a change, on both backends, and compare.
//
// The image is loaded into a DOS block of a fixed size, so that images of
// different sizes leave the rest of memory alike.
//
//   state_digest [--backend native|emulated] [--adapter ati|vesa[:GRAN[:WINDOWS]]]
//                [--image FILE] [--seeds N] [--steps N] [--board-png FILE] [SCRIPT ...]
//
// --board-png writes the dense board, drawn under OR, as a picture.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/dense_board.hpp"
#include "bench/generated_calls.hpp"
#include "host/backends/session.hpp"
#include "host/calls/call_script.hpp"
#include "host/calls/script_runner.hpp"
#include "host/pictures/picture.hpp"
#include "state/driver_data.hpp"

namespace {

constexpr uint16_t kImageBlock = 0x900;  // paragraphs: 36 KB

struct Hash {
  uint64_t h = 0xcbf29ce484222325ull;
  void byte(uint8_t b) { h = (h ^ b) * 0x100000001b3ull; }
  void word(uint32_t w) {
    for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
  }
  void text(const std::string& s) {
    for (char c : s) byte(static_cast<uint8_t>(c));
    byte(0);
  }
};

void hash_machine(Hash& h, host::Session& s) {
  const machine::Machine& m = s.machine();
  for (const auto& plane : m.vga.planes())
    for (uint8_t b : plane) h.byte(b);
  // The image's block holds the driver's code, data and stack: its stack and
  // working variables may differ between builds without the host seeing it.
  // Only the emulated host pushes argument words on its stack.
  const uint32_t image_begin = machine::linear(s.load_segment(), 0);
  const uint32_t image_end = image_begin + uint32_t{kImageBlock} * 16;
  const uint32_t stack_end = machine::linear(s.host_segment(), 0) + 0x10000;
  const uint32_t stack_begin = stack_end - host::kHostStackBytes;
  for (uint32_t a = 0; a < 0xA0000; ++a) {
    if ((a >= image_begin && a < image_end) || (a >= stack_begin && a < stack_end)) continue;
    h.byte(m.memory.read8(a));
  }
  // The VESA window record, all zero on the ATI path, is hashed only when it
  // holds something: fingerprints of the ATI card then compare with those of
  // builds from before the record.
  const std::vector<uint8_t> state = s.backend().state_bytes();
  const size_t vesa_at = offsetof(vgw::DriverData, vesa), vesa_end = vesa_at + sizeof(vgw::VesaWindows);
  const bool vesa_zero = state.size() >= vesa_end &&
                         std::all_of(state.begin() + vesa_at, state.begin() + vesa_end, [](uint8_t b) { return b == 0; });
  for (size_t i = 0; i < state.size(); ++i) {
    if (!(vesa_zero && i >= vesa_at && i < vesa_end)) h.byte(state[i]);
  }
  for (int i = 0; i < 16; ++i) h.byte(m.vga.graphics(static_cast<uint8_t>(i)));
  for (int i = 0; i < 8; ++i) h.byte(m.vga.sequencer(static_cast<uint8_t>(i)));
  h.byte(m.vga.extended(0xB2));
  for (const machine::DosCall& c : m.dos.log()) {
    h.word(c.function), h.word(c.bx), h.word(c.es), h.word(c.reply.carry), h.word(c.reply.ax);
    h.word(c.reply.bx), h.text(c.text);
  }
  for (const machine::BiosCall& c : m.bios.log()) {
    h.word(c.function), h.word(c.al), h.word(c.bh), h.word(c.dh), h.word(c.dl);
  }
  h.text(m.dos.output());
  // Only the native backend sees reads of host memory; writes, both do.
  for (const auto& r : m.guard.records()) {
    if (r.what.rfind("read", 0) == 0) continue;
    h.text(r.what), h.word(r.address), h.word(r.size);
  }
}

std::string generated(host::Session& s, uint32_t seed, int steps) {
  Hash h;
  bench::play_generated(s, seed, steps, [&](unsigned slot, const host::CallResult& r) {
    h.word(slot), h.word(host::result_value(host::operation_at(slot), r.ax, r.dx));
  });
  hash_machine(h, s);
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h.h));
  return text;
}

// Drawing at divisor 1 over the whole screen, so that every call reaches the
// raster layer unclipped: lines and dashed lines with ends near the byte
// edges and near rows 511 and 512, rectangles, text, in OR and XOR.
std::string screen_calls(host::Session& s, uint32_t seed, int steps) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto x = [&]() -> uint16_t { return static_cast<uint16_t>(pick(4) == 0 ? pick(24) + 8 * pick(128) : pick(1024)); };
  auto y = [&]() -> uint16_t { return static_cast<uint16_t>(pick(3) == 0 ? 500 + pick(24) : pick(768)); };
  const hw::FarPtr out = s.place_zero(8, "out");
  std::vector<uint8_t> text(40);
  for (uint8_t& b : text) b = static_cast<uint8_t>(0x20 + pick(96));
  text[0] = 39;
  const hw::FarPtr str = s.place(text, "text");
  Hash h;
  s.call("open_display", {out.segment, out.offset, 1, out.segment, static_cast<uint16_t>(out.offset + 2)});
  s.call("set_window", {0, 0, 1023, 767});
  for (int step = 0; step < steps; ++step) {
    switch (pick(12)) {
      case 0: s.call("set_colour", {static_cast<uint16_t>(pick(16))}); break;
      case 1: s.call(std::string_view(pick(2) ? "xor_mode" : "normal_mode"), std::initializer_list<uint16_t>{}); break;
      case 2: {
        const char* rect[] = {"fill_rect", "clear_rect", "invert_rect"};
        const uint16_t x1 = x(), y1 = y();
        s.call(rect[pick(3)], {x1, y1, static_cast<uint16_t>(x1 + pick(300)), static_cast<uint16_t>(y1 + pick(40))});
        break;
      }
      case 3: s.call("text", {str.segment, str.offset, x(), y()}); break;
      case 4: {  // short lines around one point
        const uint16_t x1 = x(), y1 = y();
        s.call(pick(2) ? "line" : "dashed_line", {x1, y1, static_cast<uint16_t>(x1 + pick(40) - 20),
                                                   static_cast<uint16_t>(y1 + pick(40) - 20)});
        break;
      }
      default: s.call(pick(3) ? "line" : "dashed_line", {x(), y(), x(), y()}); break;
    }
  }
  hash_machine(h, s);
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h.h));
  return digest;
}

// The dense board of the redraw benchmark, drawn once in the raster mode named.
std::string board(host::Session& s, std::string_view mode) {
  const hw::FarPtr blocks = s.place_zero(4, "blocks");
  Hash h;
  auto note = [&](const host::CallResult& r) { h.word(r.ax), h.word(r.dx); };
  note(s.call("open_display", {blocks.segment, blocks.offset, 4, blocks.segment,
                               static_cast<uint16_t>(blocks.offset + 2)}));
  for (const bench::BoardCall& c : bench::dense_board(s, nullptr, mode)) note(s.call(c.slot, std::span<const uint16_t>(c.words)));
  hash_machine(h, s);
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h.h));
  return digest;
}

int usage() {
  std::cerr << "usage: state_digest [--backend native|emulated] [--adapter ati|vesa[:GRAN[:WINDOWS]]] "
               "[--image FILE] [--seeds N] [--steps N] [--board-png FILE] [SCRIPT ...]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  host::SessionOptions options;
  options.image_block_paragraphs = kImageBlock;
  int seeds = 40, steps = 300;
  std::string board_png;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--backend" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v == "native") options.backend = host::BackendKind::native;
      else if (v == "emulated") options.backend = host::BackendKind::emulated;
      else return usage();
    } else if (arg == "--adapter" && i + 1 < argc) {
      const std::optional<machine::AdapterConfig> a = machine::parse_adapter(argv[++i]);
      if (!a) return usage();
      options.adapter = *a;
    } else if (arg == "--image" && i + 1 < argc) {
      options.image_path = argv[++i];
    } else if (arg == "--seeds" && i + 1 < argc) {
      seeds = std::atoi(argv[++i]);
    } else if (arg == "--board-png" && i + 1 < argc) {
      board_png = argv[++i];
    } else if (arg == "--steps" && i + 1 < argc) {
      steps = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      scripts.push_back(arg);
    }
  }
  for (const std::string& path : scripts) {
    host::Session s(options);
    std::ostringstream out;
    Hash h;
    try {
      host::run_call_script(host::read_call_script(path), s, {}, out);
    } catch (const std::exception& e) {
      out << "fault: " << e.what();
    }
    h.text(out.str());
    hash_machine(h, s);
    std::printf("%-40s %016llx\n", path.c_str(), static_cast<unsigned long long>(h.h));
  }
  for (const char* mode : {"normal_mode", "xor_mode", "highlight_mode"}) {
    host::Session s(options);
    std::string digest;
    try {
      digest = board(s, mode);
    } catch (const std::exception& e) {
      digest = std::string("fault: ") + e.what();
    }
    std::printf("%-40s %s\n", (std::string("dense board, ") + mode).c_str(), digest.c_str());
    if (!board_png.empty() && std::string_view(mode) == "normal_mode") host::write_png(board_png, s.machine().vga);
  }
  for (int seed = 1; seed <= seeds; ++seed) {
    host::Session s(options);
    std::string digest;
    try {
      digest = generated(s, static_cast<uint32_t>(seed), steps);
    } catch (const std::exception& e) {
      digest = std::string("fault: ") + e.what();
    }
    std::printf("generated %-30d %s\n", seed, digest.c_str());
  }
  for (int seed = 1; seed <= seeds / 4; ++seed) {
    host::Session s(options);
    std::string digest;
    try {
      digest = screen_calls(s, static_cast<uint32_t>(seed), 2000);
    } catch (const std::exception& e) {
      digest = std::string("fault: ") + e.what();
    }
    std::printf("screen %-33d %s\n", seed, digest.c_str());
  }
  return 0;
}
