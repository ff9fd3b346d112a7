// The performance table of the real image, written as Markdown (scripts/bench.sh
// turns it into docs/performance.md): what each hot path costs, counted exactly
// on the emulated backend, with an 80386 clock estimate; the goals; the
// deepest private-stack use of each slot; and the image's bytes by folder and
// kind.
//
//   perf_table [--image FILE] [--map FILE] [--stack-seeds N]
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/dense_board.hpp"
#include "bench/generated_calls.hpp"
#include "host/backends/clocks386.hpp"
#include "host/backends/emulated_backend.hpp"
#include "host/backends/operations.hpp"
#include "host/backends/session.hpp"
#include "host/calls/call_script.hpp"
#include "host/calls/script_runner.hpp"

#ifndef VGW_IMAGE_MAP_PATH
#define VGW_IMAGE_MAP_PATH ""
#endif
#ifndef VGW_EXAMPLES_DIR
#define VGW_EXAMPLES_DIR "examples"
#endif

namespace {

// Wait states, in processor clocks, added to each video-memory access and to
// each IN or OUT: a 386DX at 25 MHz with the adapter on an 8.33 MHz ISA bus,
// where one bus cycle to the card takes about 720 ns (18 processor clocks)
// against the 2 of a zero-wait-state access.
constexpr uint64_t kVideoWaitStates = 16;
constexpr uint64_t kIoWaitStates = 16;

struct Cost {
  uint64_t instructions = 0, clocks = 0, io = 0, unclassified = 0;
  uint64_t reads = 0, writes = 0, ports = 0, banks = 0;
  uint32_t stack = 0;
  uint64_t estimate() const {
    return clocks + kVideoWaitStates * (reads + writes) + kIoWaitStates * io;
  }
};

// Stack use by slot, over every call the table makes; the most bytes any
// call pushed on the host's stack.
std::array<uint32_t, 53> g_deepest{};
uint32_t g_host_stack = 0;

class Bench {
 public:
  // The display open with a ScaleTable for divisors up to max_divisor.
  explicit Bench(const std::string& image, uint16_t max_divisor = 1) {
    host::SessionOptions o;
    o.backend = host::BackendKind::emulated;
    o.image_path = image;
    s_.emplace(o);
    const hw::FarPtr blocks = s_->place_zero(4, "blocks");
    call("open_display", {blocks.segment, blocks.offset, max_divisor, blocks.segment,
                          static_cast<uint16_t>(blocks.offset + 2)});
    call("set_window", {0, 0, 1023, 767});
  }

  host::Session& session() { return *s_; }

  // An unmeasured call.
  host::CallResult call(std::string_view op, std::initializer_list<uint16_t> words) {
    const host::CallResult r = s_->call(op, words);
    note_stack(op, r);
    return r;
  }

  // A measured call; several measured calls add up.
  void measure(std::string_view op, std::initializer_list<uint16_t> words) {
    measure(host::find_operation(op)->slot, std::vector<uint16_t>(words));
  }
  void measure(unsigned slot, const std::vector<uint16_t>& words) {
    const machine::VgaCounters before = s_->machine().vga.counters();
    const host::CallResult r = s_->call(slot, std::span<const uint16_t>(words));
    g_deepest[slot] = std::max(g_deepest[slot], r.stack_bytes);
    const machine::VgaCounters& after = s_->machine().vga.counters();
    cost_.instructions += r.instructions;
    cost_.clocks += r.clocks;
    cost_.io += r.io_instructions;
    cost_.unclassified += r.unclassified;
    cost_.reads += after.window_reads - before.window_reads;
    cost_.writes += after.window_writes - before.window_writes;
    cost_.ports += after.port_writes - before.port_writes;
    cost_.banks += after.bank_register_writes - before.bank_register_writes;
    cost_.stack = std::max(cost_.stack, r.stack_bytes);
  }

  const Cost& cost() const { return cost_; }

 private:
  void note_stack(std::string_view op, const host::CallResult& r) {
    const unsigned slot = host::find_operation(op)->slot;
    g_deepest[slot] = std::max(g_deepest[slot], r.stack_bytes);
    g_host_stack = std::max(g_host_stack, r.host_stack_bytes);
  }

  std::optional<host::Session> s_;
  Cost cost_;
};

struct Row {
  const char* path;
  const char* call;
  const char* unit;  // what the per-unit figures divide by
  double units;
  bool less_fixed;     // per-unit figures after subtracting the one-pixel line's cost
  bool draws_nothing;  // the row touches neither the window nor a port
  std::function<void(Bench&)> run;
  uint16_t max_divisor = 1;  // the ScaleTable open_display allocates
};

std::vector<uint8_t> counted(const std::string& text) {
  std::vector<uint8_t> b(text.size() + 1);
  b[0] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) b[i + 1] = static_cast<uint8_t>(text[i]);
  return b;
}

std::vector<Row> rows() {
  const std::string text = "THE QUICK BROWN FOX JUMPS OVER 1";  // 32 characters
  auto bitmap_text = [text](uint16_t x) {
    return [text, x](Bench& b) {
      const hw::FarPtr s = b.session().place(counted(text), "text");
      b.measure("text", {s.segment, s.offset, x, 100});
    };
  };
  auto blit = [](uint16_t x) {
    return [x](Bench& b) {
      std::vector<uint8_t> bits(64 * 8);
      for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
      const hw::FarPtr p = b.session().place(bits, "bitmap");
      b.call("move_to", {0, 200});
      b.measure("blit_bitmap", {p.segment, p.offset, 64, 8, x, 0, 63, 63, 0});
    };
  };
  // Ten of a board's commonest shapes at divisor 4, in four directions.
  auto board_shapes = [](bool pads) {
    return [pads](Bench& b) {
      b.call("set_scale", {4});
      b.call("set_window", {0, 0, 4095, 3071});
      for (uint16_t i = 0; i < 10; ++i) {
        const uint16_t x = static_cast<uint16_t>(400 + 300 * i), y = static_cast<uint16_t>(800 + 150 * i);
        static const int16_t kEnds[4][2] = {{160, 0}, {0, 160}, {113, 113}, {150, -60}};
        if (pads) {
          b.measure("pad", {x, y, static_cast<uint16_t>(i % 3 ? 40 : 60), 40, 1});
        } else {
          b.measure("wide_line", {x, y, static_cast<uint16_t>(x + kEnds[i % 4][0]),
                                  static_cast<uint16_t>(y + kEnds[i % 4][1]), 25, 2});
        }
      }
    };
  };
  return {
      {"x-major line", "`line` 0 0 1023 300", "pixel", 1024, true, false,
       [](Bench& b) { b.measure("line", {0, 0, 1023, 300}); }},
      {"y-major line", "`line` 0 0 300 767", "pixel", 768, true, false,
       [](Bench& b) { b.measure("line", {0, 0, 300, 767}); }},
      {"diagonal line", "`line` 0 0 767 767", "pixel", 768, true, false,
       [](Bench& b) { b.measure("line", {0, 0, 767, 767}); }},
      {"dashed line", "`dashed_line` 0 10 1023 310", "pixel", 1024, true, false,
       [](Bench& b) { b.measure("dashed_line", {0, 10, 1023, 310}); }},
      {"full-screen fill (OR)", "`fill_rect` 0 0 1023 767", "byte", 98304, false, false,
       [](Bench& b) { b.measure("fill_rect", {0, 0, 1023, 767}); }},
      {"full-screen fill (XOR)", "`xor_mode`, `fill_rect` 0 0 1023 767", "byte", 98304, false,
       false,
       [](Bench& b) {
         b.call("xor_mode", {});
         b.measure("fill_rect", {0, 0, 1023, 767});
       }},
      {"full-screen clear", "`clear_rect` 0 0 1023 767", "byte", 98304, false, false,
       [](Bench& b) { b.measure("clear_rect", {0, 0, 1023, 767}); }},
      {"full-screen invert", "`invert_rect` 0 0 1023 767", "byte", 98304, false, false,
       [](Bench& b) { b.measure("invert_rect", {0, 0, 1023, 767}); }},
      {"bitmap text, aligned", "`text` of 32 characters at x 64", "character", 32, false, false,
       bitmap_text(64)},
      {"bitmap text, odd column", "`text` of 32 characters at x 67", "character", 32, false,
       false, bitmap_text(67)},
      {"stroke text", "`stroke_text` of 32 characters, size 2", "character", 32, false,
       false,
       [text](Bench& b) {
         const hw::FarPtr s = b.session().place(counted(text), "text");
         b.measure("stroke_text", {s.segment, s.offset, 20, 300, 2});
       }},
      {"64 × 64 blit, aligned", "`blit_bitmap` 64 rows of 8 bytes at x 64", "byte", 512, false,
       false, blit(64)},
      {"64 × 64 blit, unaligned", "`blit_bitmap` 64 rows of 8 bytes at x 67", "byte", 512, false,
       false, blit(67)},
      {"64 × 64 blit, turned", "`blit_bitmap` 64 × 64 at x 64, turned a quarter (orientation 1)",
       "byte", 512, false, false,
       [](Bench& b) {
         std::vector<uint8_t> bits(64 * 8);
         for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
         const hw::FarPtr p = b.session().place(bits, "bitmap");
         b.call("move_to", {0, 200});
         b.measure("blit_bitmap", {p.segment, p.offset, 64, 8, 64, 0, 63, 63, 1});
       }},
      {"full-screen read-back", "6 × `read_rows` of 128 rows", "byte", 98304, false, false,
       [](Bench& b) {
         const hw::FarPtr d = b.session().place_zero(6, "descriptor");
         b.call("fill_rect", {0, 0, 1023, 767});
         for (uint16_t row = 0; row < 768; row = static_cast<uint16_t>(row + 128)) {
           b.measure("read_rows", {row, 128, d.segment, d.offset});
         }
       }},
      {"filled oblique trace", "`wide_line` 100 100 900 500, width 21, filled", "call", 1, false,
       false, [](Bench& b) { b.measure("wide_line", {100, 100, 900, 500, 21, 1}); }},
      {"filled pad", "`pad` 512 384, half sizes 100 100, filled", "call", 1, false, false,
       [](Bench& b) { b.measure("pad", {512, 384, 100, 100, 1}); }},
      {"quarter ring", "`wide_arc` centre 512 384, ends 612 384 and 512 284, radius 100, width 21",
       "call", 1, false, false,
       [](Bench& b) { b.measure("wide_arc", {512, 384, 612, 384, 512, 284, 100, 21}); }},
      {"short traces", "10 × `wide_line` of 160 units at divisor 4, width 25, round ends", "trace",
       10, false, false, board_shapes(false), 4},
      {"small pads", "10 × `pad` of radius 40 (and obround 60 × 40) at divisor 4, filled", "pad", 10,
       false, false, board_shapes(true), 4},
      {"place the arrow", "`place_cursor` 1 500 300", "call", 1, false, false,
       [](Bench& b) {
         b.call("set_cursor_style", {0, 10});
         b.measure("place_cursor", {1, 500, 300});
       }},
      {"move the arrow", "`place_cursor` 1 600 400 while shown", "call", 1, false,
       false,
       [](Bench& b) {
         b.call("set_cursor_style", {0, 10});
         b.call("place_cursor", {1, 500, 300});
         b.measure("place_cursor", {1, 600, 400});
       }},
      {"save a 200 × 100 region", "`save_region` 100 100 299 199", "byte", 2600, false,
       false, [](Bench& b) { b.measure("save_region", {100, 100, 299, 199}); }},
      {"restore a 200 × 100 region", "`restore_region`", "byte", 2600, false, false,
       [](Bench& b) {
         b.call("save_region", {100, 100, 299, 199});
         b.measure("restore_region", {});
       }},
      {"far entry", "`no_operation` 1 2 3", "call", 1, false, true,
       [](Bench& b) { b.measure("no_operation", {1, 2, 3}); }},
      {"one-pixel line", "`line` 5 5 5 5", "call", 1, false, false,
       [](Bench& b) { b.measure("line", {5, 5, 5, 5}); }},
  };
}

std::string with_commas(uint64_t v) {
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), 1, ',');
  return s;
}

std::string fixed(double v, int digits = 2) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// ---- The image's bytes by folder and kind, from the linker map ----------

struct SizeReport {
  std::map<std::string, std::map<std::string, uint64_t>> bytes;  // folder -> kind -> bytes
  uint64_t padding = 0;
  uint64_t stack = 0;
};

const char* kKinds[] = {"code", "constant tables", "fonts", "data", "zero-initialized data"};

SizeReport read_map(const std::string& path) {
  SizeReport r;
  std::ifstream in(path);
  std::string line, pending_section;
  bool in_map = false, stack_next = false;
  while (std::getline(in, line)) {
    if (line.rfind("Linker script and memory map", 0) == 0) in_map = true;
    if (!in_map) continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.find("VGW_STACK_SIZE = ") != std::string::npos) {
      r.stack = std::stoull(line.substr(line.find("0x")), nullptr, 16);
      continue;
    }
    // The stack is the space after vgw_stack_bottom, which the map shows as fill.
    if (line.find("vgw_stack_bottom = .") != std::string::npos) stack_next = true;
    if (first == "*fill*") {
      std::string address, size;
      words >> address >> size;
      if (!stack_next) r.padding += std::stoull(size, nullptr, 16);
      stack_next = false;
      continue;
    }
    std::string section = first, address, size, object;
    if (line.size() > 1 && line[0] == ' ' && line[1] == '.') {
      if (!(words >> address >> size >> object)) {
        pending_section = first;  // the figures follow on the next line
        continue;
      }
    } else if (!pending_section.empty() && first.rfind("0x", 0) == 0) {
      section = pending_section;
      address = first;
      words >> size >> object;
    } else {
      pending_section.clear();
      continue;
    }
    pending_section.clear();
    if (object.empty() || size.rfind("0x", 0) != 0) continue;
    const uint64_t n = std::stoull(size, nullptr, 16);
    if (n == 0 || section == ".vgw_relocs" || section.rfind(".comment", 0) == 0) continue;
    // Objects lie under <build>/realmode/<folder>/...
    const size_t at = object.find("/realmode/");
    if (at == std::string::npos) continue;
    std::string rel = object.substr(at + 10);
    std::string folder = rel.substr(0, rel.find('/'));
    std::string kind;
    if (section.rfind(".text", 0) == 0 || section == ".vgw_header") kind = "code";
    else if (section.rfind(".rodata", 0) == 0)
      kind = rel.find("_font.cpp") != std::string::npos ? "fonts" : "constant tables";
    else if (section.rfind(".data", 0) == 0) kind = "data";
    else if (section.rfind(".bss", 0) == 0) kind = "zero-initialized data";
    else continue;
    r.bytes[folder][kind] += n;
  }
  return r;
}

// Instructions of the image's code that carry an operand-size or address-size
// prefix: 32-bit forms in 16-bit code.
struct PrefixCount {
  uint64_t instructions = 0, operand = 0, address = 0;
};

PrefixCount count_prefixes(const host::MzFile& image) {
  PrefixCount c;
  const auto end = image.symbols.find("vgw_code_end");
  if (end == image.symbols.end()) return c;
  host::Clocks386 decoder;
  uint32_t pc = image.symbols.count("driver_entry") ? image.symbols.at("driver_entry") : 0;
  const std::vector<uint8_t>& b = image.load_image;
  while (pc < end->second && pc + 1 < b.size()) {
    if (b[pc] == 0x90) {  // the padding between functions
      ++pc;
      continue;
    }
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size() && pc + i < b.size(); ++i) bytes[i] = b[pc + i];
    const host::InstructionCost k = decoder.classify(bytes);
    for (size_t i = 0; i < 4 && i < k.size; ++i) {
      if (bytes[i] == 0x66) ++c.operand;
      if (bytes[i] == 0x67) ++c.address;
    }
    ++c.instructions;
    pc += k.size;
  }
  return c;
}

int usage() {
  std::cerr << "usage: perf_table [--image FILE] [--map FILE] [--stack-seeds N]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image_path = VGW_IMAGE_PATH, map_path = VGW_IMAGE_MAP_PATH;
  int stack_seeds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--image" && i + 1 < argc) image_path = argv[++i];
    else if (arg == "--map" && i + 1 < argc) map_path = argv[++i];
    else if (arg == "--stack-seeds" && i + 1 < argc) stack_seeds = std::atoi(argv[++i]);
    else return usage();
  }
  const host::MzFile image = host::MzFile::read(image_path);
  std::ostream& out = std::cout;

  // ---- The hot paths ----
  std::map<std::string, Cost> measured;
  std::vector<std::pair<Row, std::optional<Cost>>> results;
  Cost one_pixel;
  {
    Bench b(image_path);
    b.measure("line", {5, 5, 5, 5});
    one_pixel = b.cost();
  }
  for (Row& row : rows()) {
    std::cerr << "perf_table: " << row.path << "\n";
    Bench b(image_path, row.max_divisor);
    row.run(b);
    std::optional<Cost> cost = b.cost();
    // An operation not yet built does nothing: it touches neither the window
    // nor a port.
    if (cost->reads + cost->writes + cost->ports == 0 && !row.draws_nothing) {
      cost.reset();
    } else {
      measured[row.path] = *cost;
    }
    results.emplace_back(std::move(row), cost);
  }

  // ---- The dense board ----
  Cost board;
  std::map<unsigned, Cost> board_by_slot;
  bench::BoardCounts counts;
  size_t board_calls = 0;
  {
    std::cerr << "perf_table: dense board\n";
    Bench b(image_path, 4);
    const std::vector<bench::BoardCall> calls = bench::dense_board(b.session(), &counts);
    Cost so_far;
    for (const bench::BoardCall& c : calls) {
      b.measure(c.slot, c.words);
      Cost& op = board_by_slot[c.slot];
      const Cost& now = b.cost();
      op.instructions += now.instructions - so_far.instructions;
      op.clocks += now.clocks - so_far.clocks;
      op.io += now.io - so_far.io;
      op.reads += now.reads - so_far.reads;
      op.writes += now.writes - so_far.writes;
      op.ports += now.ports - so_far.ports;
      op.stack += 1;  // here: the number of calls
      so_far = now;
    }
    board = b.cost();
    board_calls = calls.size();
  }
  // A bus cycle to the card, a window access or an IN or OUT, takes about
  // 720 ns: 18 processor clocks at 25 MHz.
  const double kClockHz = 25e6;
  const uint64_t board_bus = 18 * (board.reads + board.writes + board.io);
  const double board_seconds = double(board.estimate()) / kClockHz;

  out << "# Performance of the real image\n\n"
         "Generated by `scripts/bench.sh` (the program `bench/perf_table.cpp`); do not edit by hand.\n\n"
         "## Where the figures come from\n\n"
         "- **Instructions, window reads and writes, port writes, bank writes**: counted exactly while "
         "the real image `VGW1024.EXE` runs in the emulated backend (Unicorn), the counts of the VGA "
         "model between the call's entry and its return. Every call goes through the function table "
         "as a host's does, far entry included. A `rep` string instruction counts once per byte it "
         "moves, plus once.\n"
         "- **386 clocks**: each executed instruction is decoded with Capstone and charged the "
         "80386's published real-mode clock count for its form (register, memory or immediate "
         "operands), plus one clock per segment, operand-size or address-size prefix, one for an "
         "address formed from two registers, and for a jump, call or return the components of the "
         "instruction it lands on (the timings' *m*); multiplications are charged their worst case. "
         "Memory is taken to need no wait states.\n"
         "- **Estimated clocks**: the 386 clocks plus " << kVideoWaitStates
      << " wait states for every video-memory access (window read or write) and " << kIoWaitStates
      << " for every IN or OUT: a 386DX at 25 MHz with the adapter on an 8.33 MHz ISA bus, where a "
         "bus cycle to the card takes about 720 ns.\n"
         "- **Per unit**: the call's figure divided by the pixels, bytes or characters it draws; for "
         "lines, after subtracting the one-pixel line's cost, which is the call's fixed part.\n"
         "- Each row runs in a fresh session: `open_display` with divisor 1, the window "
         "(0, 0)–(1023, 767) at origin (0, 0), colour 15, OR, unless the row says otherwise.\n\n";

  out << "## Hot paths\n\n"
         "| path | call | instructions | per unit | window reads | window writes | port writes | "
         "bank writes | 386 clocks | estimated clocks | per unit | unit |\n"
         "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
  uint64_t unclassified = 0;
  for (const auto& [row, cost] : results) {
    out << "| " << row.path << " | " << row.call << " | ";
    if (!cost) {
      out << "not on main yet | | | | | | | | | " << row.unit << " |\n";
      continue;
    }
    const Cost& c = *cost;
    unclassified += c.unclassified;
    const double base_i = row.less_fixed ? double(one_pixel.instructions) : 0.0;
    const double base_e = row.less_fixed ? double(one_pixel.estimate()) : 0.0;
    out << with_commas(c.instructions) << " | " << fixed((double(c.instructions) - base_i) / row.units)
        << " | " << with_commas(c.reads) << " | " << with_commas(c.writes) << " | "
        << with_commas(c.ports) << " | " << with_commas(c.banks) << " | " << with_commas(c.clocks)
        << " | " << with_commas(c.estimate()) << " | "
        << fixed((double(c.estimate()) - base_e) / row.units, 1) << " | " << row.unit << " |\n";
  }
  if (unclassified) {
    out << "\n" << unclassified << " executed instructions were not in the clock table and were "
        << "charged 4 clocks each.\n";
  }

  out << "\n## Redrawing a dense board\n\n"
         "The board of `bench/dense_board.cpp`, drawn as a host redraws it at divisor 4 (1,024 × 768 "
         "pixels showing 4,096 × 3,072 world units): the screen cleared, the grid of dots, "
      << with_commas(static_cast<uint64_t>(counts.traces))
      << " traces of widths 9 to 41 with flat and round ends, " << counts.pads
      << " round and obround pads, " << counts.arcs << " arcs, " << counts.bold_lines
      << " bold lines, " << counts.stroke_labels << " labels in the stroke font, " << counts.bitmaps
      << " turned bitmaps, and a title block of " << counts.bitmap_labels
      << " labels in the bitmap font (at divisor 1): " << with_commas(board_calls)
      << " calls in all. The bus part is the time of its bus cycles to the card, about 720 ns (18 "
         "clocks) for each window access and each IN or OUT; the ratio is the whole time over it.\n\n"
         "| instructions | window reads | window writes | port writes | 386 clocks | estimated clocks "
         "| seconds on a 386DX-25 | of which bus | ratio |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
      << "| " << with_commas(board.instructions) << " | " << with_commas(board.reads) << " | "
      << with_commas(board.writes) << " | " << with_commas(board.ports) << " | "
      << with_commas(board.clocks) << " | " << with_commas(board.estimate()) << " | "
      << fixed(board_seconds) << " | " << fixed(double(board_bus) / kClockHz) << " | "
      << fixed(double(board.estimate()) / double(board_bus), 1) << " |\n";
  out << "\nBy operation:\n\n| operation | calls | estimated clocks | share | of which bus | ratio |\n"
         "|---|---:|---:|---:|---:|---:|\n";
  for (const auto& [slot, c] : board_by_slot) {
    const uint64_t bus = 18 * (c.reads + c.writes + c.io);
    out << "| `" << host::operation_at(slot).name << "` | " << with_commas(c.stack) << " | "
        << with_commas(c.estimate()) << " | " << fixed(100.0 * double(c.estimate()) / double(board.estimate()), 1)
        << "% | " << with_commas(bus) << " | "
        << (bus ? fixed(double(c.estimate()) / double(bus), 1) : std::string("–")) << " |\n";
  }

  // ---- The goals ----
  auto have = [&](const char* path) { return measured.count(path) != 0; };
  auto get = [&](const char* path) { return measured.at(path); };
  out << "\n## Goals\n\n"
         "The figures before this work are those measured when the work began.\n\n"
         "| figure | before | now | goal |\n|---|---:|---:|---:|\n";
  auto goal = [&](const char* figure, const char* before, const std::string& now, const char* target) {
    out << "| " << figure << " | " << before << " | " << now << " | " << target << " |\n";
  };
  const std::string pending = "not on main yet";
  if (have("full-screen fill (OR)") && have("full-screen clear")) {
    const Cost f = get("full-screen fill (OR)"), c = get("full-screen clear"), v = get("full-screen invert");
    goal("full-screen `fill_rect` and `clear_rect`: window reads", "98,304",
         with_commas(f.reads) + " and " + with_commas(c.reads), "0");
    goal("full-screen `fill_rect` and `clear_rect`: instructions per byte", "5.35",
         fixed(f.instructions / 98304.0) + " and " + fixed(c.instructions / 98304.0), "≤ 1.25");
    goal("full-screen `invert_rect`: instructions per byte", "5.35", fixed(v.instructions / 98304.0),
         "≤ 1.25");
  }
  if (have("x-major line")) {
    const Cost x = get("x-major line");
    goal("`line` (0, 0, 1023, 300): window reads and writes", "1,024 each",
         with_commas(x.reads) + " and " + with_commas(x.writes), "394 each");
    goal("x-major `line`, instructions per pixel", "11.24",
         fixed((double(x.instructions) - double(one_pixel.instructions)) / 1024), "≤ 10.3");
  }
  goal("`no_operation`, instructions", "68", with_commas(get("far entry").instructions), "≤ 30");
  goal("one-pixel `line`, instructions", "211", with_commas(one_pixel.instructions), "≤ 120");
  goal("full-screen `read_rows`, window reads per byte", "4",
       have("full-screen read-back") ? fixed(get("full-screen read-back").reads / 98304.0) : pending, "1");
  const uint32_t load_bytes = image.load_size();
  goal("load image, bytes", "18,368 (with half the operations)", with_commas(load_bytes), "≤ 19,536");
  out << "\nShapes and text at the speed of the bus, and a smaller image (estimated clocks; the figures "
         "before are those of the image when that work began):\n\n"
         "| figure | before | now | goal |\n|---|---:|---:|---:|\n";
  auto estimate_of = [&](const char* path) {
    return have(path) ? with_commas(get(path).estimate()) : pending;
  };
  goal("filled oblique trace (100, 100)-(900, 500), width 21", "1,001,699",
       estimate_of("filled oblique trace"), "≤ 250,000");
  goal("filled pad of radius 100", "360,016", estimate_of("filled pad"), "≤ 150,000");
  goal("quarter ring of radius 100, width 21", "431,544", estimate_of("quarter ring"), "≤ 100,000");
  goal("stroke text, 32 characters at size 2", "215,844", estimate_of("stroke text"), "≤ 110,000");
  goal("bitmap text, 32 characters, aligned", "30,628", estimate_of("bitmap text, aligned"), "≤ 20,000");
  goal("bitmap text, 32 characters, odd column", "51,332", estimate_of("bitmap text, odd column"),
       "≤ 34,000");
  goal("dense board, seconds on a 386DX-25", "10.73", fixed(board_seconds), "≤ 3");
  goal("load image, bytes (the goal with the VESA path and the interrupt reserve in)", "28,656",
       with_commas(load_bytes), "≤ 26,624");

  // ---- Stack ----
  {
    std::cerr << "perf_table: stack use over the examples and generated calls\n";
    host::SessionOptions o;
    o.image_path = image_path;
    for (const char* name : {"demo", "fonts", "hardcopy", "cursor", "bank0"}) {
      const std::string path = std::string(VGW_EXAMPLES_DIR) + "/" + name + ".calls";
      if (!std::ifstream(path)) continue;
      host::Session s(o);
      std::ostringstream sink;
      try {
        host::run_call_script(host::read_call_script(path), s, {}, sink);
      } catch (const std::exception& e) {
        std::cerr << "perf_table: " << path << ": " << e.what() << "\n";
      }
      const auto& backend = static_cast<const host::EmulatedBackend&>(s.backend());
      for (unsigned slot = 0; slot < g_deepest.size(); ++slot) {
        g_deepest[slot] = std::max(g_deepest[slot], backend.deepest_stack(slot));
      }
    }
    {
      // The calls that nest deepest: obround pads fill with wide lines, whose
      // round ends are pads; oblique and diagonal bands; arcs, bold lines and
      // stroke text with escapes. The table is opened for divisor 3.
      Bench b(image_path, 3);
      const hw::FarPtr text = b.session().place(counted("Stroke \x1b text at size 3"), "text");
      for (uint16_t scale : {1, 3}) {
        b.call("set_scale", {scale});
        b.call("pad", {512, 384, 200, 50, 1});
        b.call("pad", {512, 384, 50, 200, 1});
        b.call("wide_line", {100, 100, 900, 500, 41, 2});
        b.call("wide_line", {100, 100, 500, 500, 41, 2});
        b.call("wide_line_rel", {100, 50, 41, 2});
        b.call("wide_arc", {512, 384, 612, 384, 512, 284, 100, 21});
        b.call("bold_line", {10, 10, 500, 300});
        b.call("stroke_text", {text.segment, text.offset, 100, 100, 3});
      }
    }
    for (int seed = 1; seed <= stack_seeds; ++seed) {
      host::Session s(o);
      try {
        bench::play_generated(s, static_cast<uint32_t>(seed), 300,
                              [](unsigned slot, const host::CallResult& r) {
                                g_deepest[slot] = std::max(g_deepest[slot], r.stack_bytes);
                                g_host_stack = std::max(g_host_stack, r.host_stack_bytes);
                              });
      } catch (const std::exception&) {
      }
    }
  }
  // ---- Interrupts ----
  // The examples and generated sequences again, with a hardware interrupt
  // every few hundred instructions, and every few dozen, whose handler pushes
  // 512 bytes on whichever stack it finds.
  constexpr uint32_t kExamplesEvery = 293, kSequencesEvery = 47;
  const int interrupt_seeds = std::max(1, stack_seeds / 6);
  uint64_t interrupts_taken = 0, longest_if_clear = 0;
  uint32_t deepest_interrupted = 0;
  {
    std::cerr << "perf_table: the examples and generated calls under interrupts\n";
    auto tally = [&](host::Session& s) {
      const auto& backend = static_cast<const host::EmulatedBackend&>(s.backend());
      interrupts_taken += backend.interrupts_seen();
      longest_if_clear = std::max(longest_if_clear, backend.longest_if_clear_seen());
      for (unsigned slot = 0; slot < g_deepest.size(); ++slot)
        deepest_interrupted = std::max(deepest_interrupted, backend.deepest_stack(slot));
    };
    for (const char* name : {"demo", "fonts", "hardcopy", "cursor", "bank0"}) {
      const std::string path = std::string(VGW_EXAMPLES_DIR) + "/" + name + ".calls";
      if (!std::ifstream(path)) continue;
      host::SessionOptions o;
      o.image_path = image_path;
      o.interrupts = {kExamplesEvery, host::kDefaultInterruptStackBytes};
      host::Session s(o);
      std::ostringstream sink;
      try {
        host::run_call_script(host::read_call_script(path), s, {}, sink);
      } catch (const std::exception& e) {
        std::cerr << "perf_table: " << path << " under interrupts: " << e.what() << "\n";
      }
      tally(s);
    }
    for (int seed = 1; seed <= interrupt_seeds; ++seed) {
      host::SessionOptions o;
      o.image_path = image_path;
      o.interrupts = {kSequencesEvery, host::kDefaultInterruptStackBytes};
      host::Session s(o);
      try {
        bench::play_generated(s, static_cast<uint32_t>(seed), 300, [](unsigned, const host::CallResult&) {});
      } catch (const std::exception& e) {
        std::cerr << "perf_table: generated sequence " << seed << " under interrupts: " << e.what() << "\n";
      }
      tally(s);
    }
  }

  const uint32_t deepest = *std::max_element(g_deepest.begin(), g_deepest.end());
  const SizeReport sizes = read_map(map_path);
  out << "\n## Private stack\n\n"
         "The deepest use of the private stack by each slot, in bytes, over every call above, the "
         "calls that nest deepest (filled obround pads, wide lines with round ends, arcs, bold "
         "lines and stroke text, at divisors 1 and 3), the example scripts and "
      << stack_seeds
      << " generated sequences of 300 calls (with hostile arguments among them). The far entry's "
         "own saves are included.\n\n"
         "| slot | operation | deepest use |\n|---:|---|---:|\n";
  for (unsigned slot = 0; slot < 52; ++slot) {
    if (g_deepest[slot] == 0) continue;
    out << "| " << slot << " | `" << host::operation_at(slot).name << "` | " << g_deepest[slot] << " |\n";
  }
  out << "\nDeepest of all: " << deepest << " bytes; the private stack is " << sizes.stack
      << " bytes (driver/platform/realmode/image.ld): the deepest use and a reserve of "
      << (sizes.stack > deepest ? sizes.stack - deepest : 0)
      << " bytes for the hardware interrupts whose handlers run on it (at least 512).\n\n"
      << "A call pushes at most " << g_host_stack
      << " bytes on the host's stack below the return address of its far call (the far entry's "
         "near call into the common entry, which then switches to the private stack); the far call "
         "itself pushes the argument words and the 4-byte return address.\n\n"
      << "Under interrupts, over the examples (one every " << kExamplesEvery
      << " instructions) and " << interrupt_seeds << " generated sequences of 300 calls (one every "
      << kSequencesEvery << "): " << with_commas(interrupts_taken)
      << " interrupts taken, each pushing the CPU's 6 bytes and the handler's 512 on the stack it "
         "found; the deepest use of the private stack by the driver itself was "
      << deepest_interrupted << " bytes, and the longest run of instructions with interrupts "
         "disabled inside any call was "
      << longest_if_clear << ".\n";

  // ---- Size ----
  out << "\n## The image's size\n\n"
         "Bytes of the load image by folder and kind, from the linker map. Code includes the header "
         "and the far entries (frame/); the stack and the padding between functions close the image.\n\n"
         "| folder |";
  for (const char* k : kKinds) out << " " << k << " |";
  out << " total |\n|---|";
  for (size_t i = 0; i <= std::size(kKinds); ++i) out << "---:|";
  out << "\n";
  std::map<std::string, uint64_t> kind_totals;
  uint64_t all = 0;
  for (const auto& [folder, kinds] : sizes.bytes) {
    uint64_t total = 0;
    out << "| " << folder << "/ |";
    for (const char* k : kKinds) {
      const auto it = kinds.find(k);
      const uint64_t n = it == kinds.end() ? 0 : it->second;
      total += n;
      kind_totals[k] += n;
      out << " " << (n ? with_commas(n) : "") << " |";
    }
    all += total;
    out << " " << with_commas(total) << " |\n";
  }
  out << "| **all folders** |";
  for (const char* k : kKinds) out << " " << with_commas(kind_totals[k]) << " |";
  out << " " << with_commas(all) << " |\n\n";
  const PrefixCount prefixes = count_prefixes(image);
  out << "| part of the load image | bytes |\n|---|---:|\n"
      << "| folders, as above | " << with_commas(all) << " |\n"
      << "| padding between functions and sections | " << with_commas(sizes.padding) << " |\n"
      << "| private stack | " << with_commas(sizes.stack) << " |\n"
      << "| **load image** (" << image.load_paragraphs() << " paragraphs) | **"
      << with_commas(load_bytes) << "** |\n\n"
      << "Of the " << with_commas(prefixes.instructions) << " instructions of the code, "
      << with_commas(prefixes.operand) << " carry an operand-size prefix (0x66) and "
      << with_commas(prefixes.address) << " an address-size prefix (0x67).\n";
  return 0;
}
