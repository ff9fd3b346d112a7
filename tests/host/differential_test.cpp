// The native build and the real image, given the same calls, must leave the
// same machine: all of video memory (off-screen too), memory outside the
// image and the host's stack, the DOS and BIOS logs, the driver's state and
// what the host was told.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "host/calls/call_script.hpp"
#include "host/backends/emulated_backend.hpp"
#include "host/calls/script_runner.hpp"
#include "host/backends/session.hpp"

namespace {

using host::BackendKind;

void expect_same_machine(host::Session& a, host::Session& b) {
  const machine::Machine& ma = a.machine();
  const machine::Machine& mb = b.machine();
  for (int p = 0; p < 4; ++p) {
    const auto& pa = ma.vga.planes()[p];
    const auto& pb = mb.vga.planes()[p];
    const auto diff = std::mismatch(pa.begin(), pa.end(), pb.begin());
    EXPECT_TRUE(diff.first == pa.end()) << "plane " << p << " differs at 0x" << std::hex
                                        << (diff.first - pa.begin());
  }
  // The image block holds the real image's own data on one side only, and only
  // the emulated host pushes the argument words onto its stack.
  const uint32_t image_begin = machine::linear(a.load_segment(), 0);
  const uint32_t image_end = image_begin + uint32_t{a.image().load_paragraphs()} * 16;
  const uint32_t stack_end = machine::linear(a.host_segment(), 0) + 0x10000;
  const uint32_t stack_begin = stack_end - host::kHostStackBytes;
  for (uint32_t addr = 0; addr < 0xA0000; ++addr) {
    if ((addr >= image_begin && addr < image_end) || (addr >= stack_begin && addr < stack_end)) continue;
    if (ma.memory.read8(addr) != mb.memory.read8(addr)) {
      ADD_FAILURE() << "memory differs at 0x" << std::hex << addr;
      break;
    }
  }
  ASSERT_EQ(ma.dos.log().size(), mb.dos.log().size());
  for (size_t i = 0; i < ma.dos.log().size(); ++i) {
    const machine::DosCall &x = ma.dos.log()[i], &y = mb.dos.log()[i];
    EXPECT_EQ(x.function, y.function) << i;
    EXPECT_EQ(x.bx, y.bx) << i;
    EXPECT_EQ(x.es, y.es) << i;
    EXPECT_EQ(x.reply.carry, y.reply.carry) << i;
    EXPECT_EQ(x.reply.ax, y.reply.ax) << i;
    EXPECT_EQ(x.reply.bx, y.reply.bx) << i;
    EXPECT_EQ(x.text, y.text) << i;
  }
  ASSERT_EQ(ma.bios.log().size(), mb.bios.log().size());
  for (size_t i = 0; i < ma.bios.log().size(); ++i) {
    const machine::BiosCall &x = ma.bios.log()[i], &y = mb.bios.log()[i];
    EXPECT_TRUE(x.function == y.function && x.al == y.al && x.bh == y.bh && x.dh == y.dh && x.dl == y.dl)
        << "BIOS call " << i;
  }
  EXPECT_EQ(ma.dos.output(), mb.dos.output());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ma.vga.graphics(i), mb.vga.graphics(i)) << "GC " << i;
  EXPECT_EQ(ma.vga.sequencer(2), mb.vga.sequencer(2));
  EXPECT_EQ(ma.vga.extended(0xB2), mb.vga.extended(0xB2));
  const std::vector<uint8_t> sa = a.backend().state_bytes(), sb = b.backend().state_bytes();
  ASSERT_EQ(sa.size(), sb.size());
  for (size_t i = 0; i < sa.size(); ++i) EXPECT_EQ(sa[i], sb[i]) << "state byte " << i;
  EXPECT_TRUE(ma.guard.records().empty());
  EXPECT_TRUE(mb.guard.records().empty());
}

host::Session make(BackendKind kind, host::InterruptSettings interrupts = {},
                   machine::AdapterConfig adapter = {}) {
  host::SessionOptions o;
  o.backend = kind;
  o.interrupts = interrupts;
  o.adapter = adapter;
  return host::Session(o);
}

// The real image took interrupts and never ran with them disabled.
void expect_interrupts_taken(host::Session& s) {
  const auto& backend = static_cast<const host::EmulatedBackend&>(s.backend());
  EXPECT_GT(backend.interrupts_seen(), 0u);
  EXPECT_EQ(backend.longest_if_clear_seen(), 0u);
}

// All of video memory, the off-screen area included, and no guard records.
void expect_same_video(host::Session& a, host::Session& b, const std::string& card) {
  for (int p = 0; p < 4; ++p) {
    const auto& pa = a.machine().vga.planes()[p];
    const auto& pb = b.machine().vga.planes()[p];
    const auto diff = std::mismatch(pa.begin(), pa.end(), pb.begin());
    EXPECT_TRUE(diff.first == pa.end()) << "plane " << p << " differs on " << card << " at 0x" << std::hex
                                        << (diff.first - pa.begin());
  }
  EXPECT_TRUE(b.machine().guard.records().empty()) << card;
}

struct Card {
  const char* name;
};
// The VESA cards: 64, 16 and 4 KB granularity, one window or two.
constexpr Card kVesaCards[] = {{"vesa"}, {"vesa:16"}, {"vesa:4"}, {"vesa:64:2"}, {"vesa:16:2"}, {"vesa:4:2"}};

TEST(DifferentialTest, ExampleScripts) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".calls") continue;
    SCOPED_TRACE(entry.path().string());
    const host::CallScript script = host::read_call_script(entry.path().string());
    host::Session native = make(BackendKind::native), emulated = make(BackendKind::emulated);
    std::ostringstream out_native, out_emulated;
    host::run_call_script(script, native, {}, out_native);
    host::run_call_script(script, emulated, {}, out_emulated);
    EXPECT_EQ(out_native.str(), out_emulated.str());
    expect_same_machine(native, emulated);
    // Two of the VESA cards in turn, on both backends: what the host was told
    // and all of video memory as on the ATI card; the backends agree on the
    // whole machine.
    for (const Card& c : {kVesaCards[n % 6], kVesaCards[(n + 3) % 6]}) {
      host::Session vn = make(BackendKind::native, {}, *machine::parse_adapter(c.name));
      host::Session ve = make(BackendKind::emulated, {}, *machine::parse_adapter(c.name));
      std::ostringstream on, oe;
      host::run_call_script(script, vn, {}, on);
      host::run_call_script(script, ve, {}, oe);
      EXPECT_EQ(on.str(), out_native.str()) << c.name;
      EXPECT_EQ(oe.str(), out_native.str()) << c.name;
      expect_same_video(native, ve, c.name);
      expect_same_machine(vn, ve);
    }
    ++n;
  }
}

// The examples again with a hardware interrupt every few hundred
// instructions, whose handler pushes 512 bytes on whichever stack it finds:
// the same results, pictures, memory and state. Both sessions have the
// handler in low memory; only the real image is interrupted.
TEST(DifferentialTest, ExampleScriptsUnderInterrupts) {
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".calls") continue;
    SCOPED_TRACE(entry.path().string());
    const host::CallScript script = host::read_call_script(entry.path().string());
    host::Session native = make(BackendKind::native, {397, 512});
    host::Session emulated = make(BackendKind::emulated, {397, 512});
    std::ostringstream out_native, out_emulated;
    host::run_call_script(script, native, {}, out_native);
    host::run_call_script(script, emulated, {}, out_emulated);
    EXPECT_EQ(out_native.str(), out_emulated.str());
    expect_same_machine(native, emulated);
    expect_interrupts_taken(emulated);
  }
}

// Random call sequences over the operations that exist, with ordinary and
// hostile argument values alike; one test a seed, so that CTest runs them side
// by side.
class GeneratedSequence : public ::testing::TestWithParam<uint32_t> {};

TEST_P(GeneratedSequence, AgreesOnBothBackendsAndOnAVesaCard) {
  const char* drawing[] = {"line", "dashed_line", "clear_rect", "fill_rect", "invert_rect"};
  const char* relative[] = {"line_rel", "dashed_line_rel", "move_rel"};
  const char* plain[] = {"save_state", "restore_state", "highlight_mode", "normal_mode", "xor_mode",
                         "get_colour", "get_scale", "free_buffers"};
  const uint32_t seed = GetParam();
  {
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    // Mostly coordinates near the screen, sometimes anything at all.
    auto coord = [&]() -> uint16_t {
      return pick(8) == 0 ? static_cast<uint16_t>(rng()) : static_cast<uint16_t>(pick(1400) - 200);
    };
    // The last seed runs with an interrupt every few hundred instructions.
    const host::InterruptSettings interrupts =
        seed == 12 ? host::InterruptSettings{211, 512} : host::InterruptSettings{};
    host::Session native = make(BackendKind::native, interrupts);
    host::Session emulated = make(BackendKind::emulated, interrupts);
    // And on a VESA card, the backends and cards in turn: the same results
    // and the same video memory as on the ATI card.
    const Card& other = kVesaCards[seed % std::size(kVesaCards)];
    host::Session card =
        make(seed % 2 ? BackendKind::native : BackendKind::emulated, {}, *machine::parse_adapter(other.name));
    host::Session* both[] = {&native, &emulated, &card};
    constexpr int kSessions = 3;
    std::vector<hw::FarPtr> seg(kSessions), status(kSessions);
    for (int i = 0; i < kSessions; ++i) {
      seg[i] = both[i]->place_zero(2, "seg");
      status[i] = both[i]->place_zero(1, "status");
    }
    // Strings for the text operations: random bytes, zeros and 0xFF among them,
    // at the same address in both sessions; a string may start anywhere in
    // the first half and run past the end of what it was meant to hold.
    std::vector<uint8_t> text_bytes(600);
    for (uint8_t& b : text_bytes) b = pick(6) == 0 ? 0 : pick(6) == 0 ? 0xFF : static_cast<uint8_t>(rng());
    std::vector<hw::FarPtr> text(kSessions);
    for (int i = 0; i < kSessions; ++i) text[i] = both[i]->place(text_bytes, "text");
    auto string_words = [&](std::vector<uint16_t>& words) {
      const uint16_t offset = static_cast<uint16_t>(text[0].offset + pick(300));
      words.push_back(text[0].segment);
      words.push_back(offset);
    };
    auto size = [&]() -> uint16_t {
      return pick(10) == 0 ? static_cast<uint16_t>(rng()) : static_cast<uint16_t>(pick(9) - 4);
    };
    // Bitmaps and point lists: 8 KB at the same address in both sessions,
    // random bytes in the first half and words of 0 to 1023 in the second.
    // Blits and lists are kept small enough to lie inside it, so that the
    // native build's guard sees only reads of what it was handed.
    std::vector<uint8_t> area_bytes(0x2000);
    for (size_t k = 0; k < area_bytes.size(); k += 2) {
      const uint16_t v = static_cast<uint16_t>(k < 0x1000 ? rng() : pick(1024));
      area_bytes[k] = static_cast<uint8_t>(v);
      area_bytes[k + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::vector<hw::FarPtr> area(kSessions), descriptor(kSessions);
    for (int i = 0; i < kSessions; ++i) {
      area[i] = both[i]->place(area_bytes, "bitmaps and points");
      descriptor[i] = both[i]->place_zero(6, "descriptor");
    }
    auto area_words = [&](std::vector<uint16_t>& words, uint16_t from) {
      words.push_back(area[0].segment);
      words.push_back(static_cast<uint16_t>(area[0].offset + from + 2 * pick(0x400)));
    };
    // Half the blits and point lists first get a window on the screen, an
    // origin at its corner and a CurrentPoint inside it, so that they draw.
    auto aim_at_screen = [&]() {
      if (pick(2) != 0) return;
      const uint16_t x0 = static_cast<uint16_t>(pick(600)), y0 = static_cast<uint16_t>(pick(400));
      const uint16_t x1 = static_cast<uint16_t>(x0 + 100 + pick(300)), y1 = static_cast<uint16_t>(y0 + 100 + pick(300));
      const uint16_t x = static_cast<uint16_t>(x0 - 20 + pick(200)), y = static_cast<uint16_t>(y0 - 20 + pick(200));
      for (host::Session* s : both) {
        s->call("set_window", {x0, y0, x1, y1});
        s->call("set_origin", {x0, y0});
        s->call("move_to", {x, y});
      }
    };
    const char* text_ops[] = {"text", "text_rel", "stroke_text", "stroke_text_rel"};
    const char* cstr_ops[] = {"text_cstr", "text_cstr_rel", "stroke_text_cstr", "stroke_text_cstr_rel"};
    const uint16_t max_scale = static_cast<uint16_t>(pick(6));
    for (int i = 0; i < kSessions; ++i)
      both[i]->call("open_display", {seg[i].segment, seg[i].offset, max_scale, status[i].segment, status[i].offset});
    for (int step = 0; step < 400; ++step) {
      std::string op;
      std::vector<uint16_t> words;
      switch (pick(17)) {
        case 0: op = "set_colour", words = {static_cast<uint16_t>(pick(20))}; break;
        case 1: op = "set_scale", words = {static_cast<uint16_t>(pick(8))}; break;
        case 2: op = "set_window", words = {coord(), coord(), coord(), coord()}; break;
        case 3: op = "set_origin", words = {static_cast<uint16_t>(pick(300)), static_cast<uint16_t>(pick(300))}; break;
        case 4: op = plain[pick(std::size(plain))]; break;
        case 5: op = relative[pick(std::size(relative))], words = {coord(), coord()}; break;
        case 6: op = "move_to", words = {coord(), coord()}; break;
        case 10: {
          op = text_ops[pick(std::size(text_ops))];
          string_words(words);
          words.push_back(coord());
          words.push_back(coord());
          if (op.rfind("stroke", 0) == 0) words.push_back(size());
          break;
        }
        case 11: {
          op = cstr_ops[pick(std::size(cstr_ops))];
          words.push_back(pick(4) == 0 ? static_cast<uint16_t>(rng()) : static_cast<uint16_t>(pick(40)));
          string_words(words);
          words.push_back(coord());
          words.push_back(coord());
          if (op.rfind("stroke", 0) == 0) words.push_back(size());
          break;
        }
        case 13: {
          // The lifecycle, now and then: blocks come and go, the display is
          // closed and reopened with another table.
          const char* life[] = {"open_display", "alloc_buffers", "close_display", "free_buffers",
                                "get_extents", "get_scratch_buffer"};
          op = life[pick(std::size(life))];
          if (op == "open_display" || op == "alloc_buffers") {
            words = {seg[0].segment, seg[0].offset, static_cast<uint16_t>(pick(5) == 0 ? rng() : pick(6)),
                     status[0].segment, status[0].offset};
          } else if (op == "get_extents") {
            words = {seg[0].segment, seg[0].offset, seg[0].segment, seg[0].offset};
          } else if (pick(3) != 0) {
            op = "get_scale";  // keep the display open most of the time
          }
          break;
        }
        case 7: {
          // The cursor and the saved region, with screen points mostly on the screen.
          const char* cursor_ops[] = {"place_cursor", "place_cursor", "set_cursor_style", "save_region",
                                      "restore_region"};
          op = cursor_ops[pick(std::size(cursor_ops))];
          if (op == "place_cursor") words = {static_cast<uint16_t>(pick(3)), coord(), coord()};
          else if (op == "set_cursor_style") words = {static_cast<uint16_t>(pick(3)), size()};
          else if (op == "save_region") words = {coord(), coord(), coord(), coord()};
          break;
        }
        case 14: {
          // A stored bitmap up to 64 x 64 in any orientation, the drawn shape
          // mostly the one it gives; now and then an orientation above 7 or
          // a shape that does not match.
          aim_at_screen();
          op = "blit_bitmap";
          area_words(words, 0);
          const uint16_t width = static_cast<uint16_t>(1 + pick(64)), height = static_cast<uint16_t>(1 + pick(64));
          const uint16_t code = static_cast<uint16_t>(pick(10) == 0 ? rng() : pick(8));
          const bool quarter = code & 1;
          uint16_t rows = quarter ? width : height;
          uint16_t bytes = static_cast<uint16_t>(((quarter ? height : width) + 7) / 8);
          if (pick(6) == 0) rows = static_cast<uint16_t>(pick(82) - 2), bytes = static_cast<uint16_t>(pick(14) - 2);
          const uint16_t dx = pick(4) == 0 ? coord() : static_cast<uint16_t>(pick(40) - 20);
          const uint16_t dy = pick(4) == 0 ? coord() : static_cast<uint16_t>(pick(40) - 20);
          for (uint16_t v : {rows, bytes, dx, dy, static_cast<uint16_t>(width - 1), static_cast<uint16_t>(height - 1), code})
            words.push_back(v);
          break;
        }
        case 15: {
          const uint16_t spacing = static_cast<uint16_t>(pick(10) == 0 ? rng() % 4 : 3 + pick(200));
          if (pick(2) == 0) {
            op = "grid_dots", words = {spacing};
          } else {
            op = "grid_dots_offset", words = {spacing, coord(), coord()};
          }
          break;
        }
        case 16: {
          if (pick(2) == 0) {
            aim_at_screen();
            op = "plot_points";
            words.push_back(static_cast<uint16_t>(pick(8) == 0 ? -static_cast<int>(pick(3)) : pick(500)));
            area_words(words, 0x1000);
          } else {
            op = "read_rows";
            words = {static_cast<uint16_t>(pick(900)), static_cast<uint16_t>(pick(140)),
                     descriptor[0].segment, descriptor[0].offset};
          }
          break;
        }
        case 8: {
          // Traces, pads, arcs and bold lines: any coordinates, sizes from
          // -10 to 189 (larger ones are slow to play and add nothing here),
          // any style byte.
          const char* shape_ops[] = {"wide_line", "wide_line_rel", "pad", "pad_rel",
                                     "wide_arc", "bold_line", "bold_line_rel"};
          op = shape_ops[pick(std::size(shape_ops))];
          auto shape_size = [&] { return static_cast<uint16_t>(pick(200) - 10); };
          words = {coord(), coord()};
          if (op == "bold_line_rel") break;
          words.push_back(coord()), words.push_back(coord());
          if (op == "bold_line") break;
          if (op == "wide_arc") {
            words.push_back(coord()), words.push_back(coord());
            words.push_back(shape_size()), words.push_back(shape_size());
            break;
          }
          if (op != "wide_line") words.pop_back(), words.pop_back();
          words.push_back(shape_size());
          if (op.rfind("pad", 0) == 0) words.push_back(shape_size());
          words.push_back(static_cast<uint16_t>(pick(4) == 0 ? rng() : pick(3)));
          break;
        }
        case 12: op = pick(8) == 0 ? "show_banner" : "move_to", words = op == "move_to" ? std::vector<uint16_t>{coord(), coord()} : std::vector<uint16_t>{}; break;
        default: op = drawing[pick(std::size(drawing))], words = {coord(), coord(), coord(), coord()}; break;
      }
      const host::Operation o = *host::find_operation(op);
      const host::CallResult rn = native.call(o.slot, words), re = emulated.call(o.slot, words);
      const host::CallResult rc = card.call(o.slot, words);
      ASSERT_EQ(host::result_value(o, rn.ax, rn.dx), host::result_value(o, re.ax, re.dx)) << op << " at step " << step;
      ASSERT_EQ(host::result_value(o, rn.ax, rn.dx), host::result_value(o, rc.ax, rc.dx))
          << op << " at step " << step << " on " << other.name;
    }
    expect_same_machine(native, emulated);
    expect_same_video(native, card, other.name);
    if (interrupts.every != 0) expect_interrupts_taken(emulated);
  }
}

INSTANTIATE_TEST_SUITE_P(DifferentialTest, GeneratedSequence, ::testing::Range(1u, 13u));

// The shortest calls (a few dozen instructions each, the far entry's
// stack switch among them) with an interrupt every few dozen instructions,
// so that interrupts land at every point of the entry and the return.
TEST(DifferentialTest, ShortCallsUnderFrequentInterrupts) {
  for (uint32_t every : {11u, 23u, 29u}) {
    SCOPED_TRACE(every);
    host::Session native = make(BackendKind::native, {every, 512});
    host::Session emulated = make(BackendKind::emulated, {every, 512});
    std::mt19937 rng(every);
    auto pick = [&](uint32_t n) { return static_cast<uint16_t>(rng() % n); };
    for (int step = 0; step < 300; ++step) {
      std::string op;
      std::vector<uint16_t> words;
      switch (pick(10)) {
        case 0: op = "set_colour", words = {pick(20)}; break;
        case 1: op = "set_scale", words = {pick(4)}; break;
        case 2: op = "set_window", words = {pick(500), pick(400), pick(1100), pick(800)}; break;
        case 3: op = "set_origin", words = {pick(300), pick(300)}; break;
        case 4: op = "move_to", words = {pick(1024), pick(768)}; break;
        case 5: op = "move_rel", words = {pick(64), pick(64)}; break;
        case 6: op = pick(2) ? "save_state" : "restore_state"; break;
        case 7: op = pick(2) ? "get_colour" : "get_scale"; break;
        case 8: op = pick(2) ? "highlight_mode" : "normal_mode"; break;
        default: op = "no_operation", words = {pick(9), pick(9), pick(9)}; break;
      }
      const host::Operation o = *host::find_operation(op);
      const host::CallResult rn = native.call(o.slot, words), re = emulated.call(o.slot, words);
      ASSERT_EQ(host::result_value(o, rn.ax, rn.dx), host::result_value(o, re.ax, re.dx)) << op << " at step " << step;
    }
    expect_same_machine(native, emulated);
    expect_interrupts_taken(emulated);
  }
}

}  // namespace
