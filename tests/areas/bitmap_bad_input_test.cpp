// Blits, grids, point lists and read-back with argument values no host
// should pass: whatever they are, nothing is written outside the visible
// frame, the ScratchBuffer and the host's descriptor (the off-screen area
// keeps every byte), nothing is read outside the ScaleTable's block or the
// host's segment, and every call returns.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

// A whole segment of the host's, handed to the driver byte by byte: bitmaps
// and point lists read anywhere in it stay inside what the driver was given.
constexpr uint16_t kHostSegment = 0x5000;
constexpr uint16_t kNearEnd = 0xFFF0;  // a list or bitmap that runs past the segment's end

void hand_over_segment(host::Session& s) {
  const uint32_t base = machine::linear(kHostSegment, 0);
  for (uint32_t k = 0; k < 0x10000; ++k) {
    // Mostly set bits, and point pairs that are rarely (0, 0).
    s.machine().memory.write8(base + k, static_cast<uint8_t>(k * 37 + 11) | 0x11);
  }
  s.machine().guard.own(base, base + 0x10000, "host segment");
}

struct BitmapBadCase {
  const char* name;
  uint16_t max_scale;
  std::vector<WordCall> setup;
};

std::vector<WordCall> area_draws(hw::FarPtr descriptor) {
  const uint16_t S = kHostSegment, E = kNearEnd;
  const uint16_t ds = descriptor.segment, dof = descriptor.offset;
  auto blit = [&](uint16_t offset, int rows, int bytes, int dx, int dy, int lc, int lr, int o) {
    return WordCall{"blit_bitmap", {S, offset, w(rows), w(bytes), w(dx), w(dy), w(lc), w(lr), w(o)}};
  };
  return {
      // Corners far outside the window, and extents whose products wrap.
      {"move_to", {0x8000, 0x8000}},
      blit(0, 8, 4, 0, 0, 0, 0, 0),
      {"move_to", {0x7FFF, 0x7FFF}},
      blit(0, 8, 4, 0, 0, 0, 0, 0),
      {"move_to", {0, 0}},
      blit(0, 8, 4, 0x7FF0, 0x7FF0, 0, 0, 0),
      blit(0, 0x7FFF, 0x7FFF, 0x8000, 0x8000, 0, 0, 0),
      blit(E, 0x7FFF, 0x7FFF, 0x4000, 0x4000, 0, 0, 0),
      {"move_to", {w(-300), w(-300)}},
      blit(E, 0x7FFF, 0x4000, 0, 0, 0, 0, 0),
      blit(E, 2000, 200, 0, 0, 0, 0, 0),
      {"move_to", {500, 700}},
      blit(0, 200, 20, 0, 0, 0, 0, 0),  // rows below 767
      {"move_to", {1000, 10}},
      blit(0, 20, 20, 0, 0, 0, 0, 0),  // columns beyond 1023
      // R or B of 0 or negative.
      {"move_to", {100, 100}},
      blit(0, 0, 4, 0, 0, 0, 0, 0),
      blit(0, 4, 0, 0, 0, 0, 0, 0),
      blit(0, w(-4), 4, 0, 0, 0, 0, 0),
      blit(0, 4, w(-4), 0, 0, 0, 0, 0),
      blit(0, 0x8000, 0x8000, 0, 0, 0, 0, 0),
      // Turned copies larger than either area, shapes that do not match.
      blit(0, 256, 33, 0, 0, 255, 263, 1),
      blit(0, 264, 32, 0, 0, 255, 263, 4),
      blit(0, 768, 128, 0, 0, 1023, 767, 3),
      blit(0, 1024, 96, 0, 0, 1023, 767, 7),
      blit(0, 9, 513, 0, 0, 8, 4099, 5),
      blit(0, 1, 0x2000, 0, 0, 0, 0xFFFF, 5),
      blit(0, 0xFFFF, 1, 0, 0, 0xFFFF, 0, 2),
      blit(0, 1, 1, 0, 0, 0xFFFF, 0xFFFF, 1),
      blit(0, 5, 1, 0, 0, 2, 1, 1),
      blit(0, 3, 9, 0, 0, 2, 1, 3),
      blit(E, 64, 8, 0, 0, 63, 63, 6),
      blit(E, 64, 8, 0, 0, 63, 63, 3),
      // Orientation bytes 8 to 255.
      blit(0, 2, 1, 0, 0, 2, 1, 8),
      blit(0, 2, 1, 0, 0, 2, 1, 12),
      blit(0, 3, 1, 0, 0, 2, 1, 13),
      blit(0, 2, 1, 0, 0, 2, 1, 14),
      blit(0, 2, 1, 0, 0, 2, 1, 0xFF),
      blit(0, 2, 1, 0, 0, 2, 1, 0x7FFF),
      // Grids: spacing 0 and "negative", huge windows, offsets far out.
      {"grid_dots", {0}},
      {"grid_dots", {0x8000}},
      {"grid_dots", {0xFFFF}},
      {"grid_dots", {7}},
      {"grid_dots_offset", {0, 0, 0}},
      {"grid_dots_offset", {9, 0x8000, 0x8000}},
      {"grid_dots_offset", {9, 0x7FFF, 0x7FFF}},
      {"grid_dots_offset", {9, w(-200), w(-200)}},
      {"grid_dots_offset", {3, w(-30000), w(-30000)}},
      {"grid_dots_offset", {0x8000, w(-1), w(-1)}},
      // Point lists: counts of 0, negative, beyond one segment; lists that run
      // past the segment's end.
      {"plot_points", {0, S, 0}},
      {"plot_points", {w(-1), S, 0}},
      {"plot_points", {0x8000, S, 0}},
      {"plot_points", {0x7FFF, S, E}},
      {"plot_points", {0x4001, S, 0xFFFF}},
      {"plot_points", {3, S, 0xFFFE}},
      // Read-back: rows past the screen, counts of 0 and beyond 128.
      {"read_rows", {768, 5, ds, dof}},
      {"read_rows", {0xFFFF, 0xFFFF, ds, dof}},
      {"read_rows", {0, 0, ds, dof}},
      {"read_rows", {0, 129, ds, dof}},
      {"read_rows", {700, 0x8000, ds, dof}},
      {"read_rows", {767, 1, ds, dof}},
      {"read_rows", {0x8000, 2, ds, dof}},
  };
}

class AreasBadInputTest : public DriverTest {};

TEST_P(AreasBadInputTest, NothingLeavesTheFrameTheBuffersOrTheHostsSegment) {
  const BitmapBadCase cases[] = {
      {"the whole screen", 2, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 0}}}},
      {"origin maps below the screen",
       2,
       {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0, 700}}}},
      {"origin above and left",
       2,
       {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {w(-5), w(-3)}}}},
      {"origin far off", 2, {{"set_window", {0, 0, 1023, 767}}, {"set_origin", {0x8000, 0x7FFF}}}},
      {"window the whole plane", 2, {{"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}}},
      {"window half the plane", 2, {{"set_window", {w(-16384), w(-16384), 16383, 16383}}}},
      {"window inverted", 2, {{"set_window", {500, 500, 0, 0}}}},
      {"divisor 2, the whole plane",
       2,
       {{"set_scale", {2}}, {"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}}}},
      {"divisor 4, window wider than the table",
       4,
       {{"set_scale", {4}}, {"set_window", {w(-30000), w(-30000), 30000, 30000}}}},
      {"divisor 64", 64, {{"set_scale", {64}}, {"set_window", {0, 0, 0x7FFF, 0x7FFF}}}},
      {"divisor 64, origin off",
       64,
       {{"set_scale", {64}},
        {"set_window", {0x8000, 0x8000, 0x7FFF, 0x7FFF}},
        {"set_origin", {900, 700}}}},
      {"divisor 1000",
       0,
       {{"set_scale", {1000}}, {"set_window", {w(-32000), w(-32000), 32000, 32000}}}},
      {"no ScratchBuffer", 2, {{"free_buffers", {}}, {"set_window", {0, 0, 1023, 767}}}},
  };
  for (const BitmapBadCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Session s(options);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg"),
                     st = s.place(std::vector<uint8_t>(1), "st");
    s.call("open_display", {seg.segment, seg.offset, c.max_scale, st.segment, st.offset});
    hand_over_segment(s);
    const hw::FarPtr descriptor = s.place(std::vector<uint8_t>(6), "descriptor");
    machine::Vga& vga = s.machine().vga;
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        vga.set_plane_byte(p, a, static_cast<uint8_t>(a * 7 + p));
    for (const WordCall& b : c.setup) s.call(host::find_operation(b.operation)->slot, b.words);
    bool xor_mode = false;  // every other call in XOR mode
    for (const WordCall& b : area_draws(descriptor)) {
      SCOPED_TRACE(b.operation);
      s.call((xor_mode = !xor_mode) ? "xor_mode" : "normal_mode", {});
      s.call(host::find_operation(b.operation)->slot, b.words);
    }
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0x18000; a < 0x20000; ++a)
        ASSERT_EQ(vga.plane_byte(p, a), static_cast<uint8_t>(a * 7 + p))
            << "plane " << p << " at " << a;
    for (const machine::GuardRecord& r : s.machine().guard.records())
      ADD_FAILURE() << r.what << " at 0x" << std::hex << r.address;
  }
}

VGW_ON_BOTH_BACKENDS(AreasBadInputTest);

}  // namespace
}  // namespace vgwtest
