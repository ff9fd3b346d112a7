// Shared by the cursor and region tests: a display opened over a screen (and
// off-screen area) full of random colours, snapshots of all four planes, and
// where two snapshots differ.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "tests/support/driver_test.hpp"

namespace vgwtest {

using Planes = std::array<std::array<uint8_t, machine::kPlaneBytes>, 4>;

// Plane addresses: bank 1 starts at 0x10000; the screen ends at row 767.
inline constexpr uint32_t kScreenEnd = 768 * 128;
inline constexpr uint32_t kBank1 = 0x10000;
inline constexpr uint32_t kCursorArea = kBank1 + 0x80C8;
inline constexpr uint32_t kRegionArea = kBank1 + 0x80E8;

// Every byte of every plane, visible and off-screen, random.
inline void fill_random(machine::Vga& vga, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < machine::kPlaneBytes; ++a) vga.set_plane_byte(p, a, static_cast<uint8_t>(rng()));
}

// The first plane address in [begin, end) where the two differ, in any plane.
inline std::optional<uint32_t> first_difference(const Planes& a, const Planes& b, uint32_t begin,
                                                uint32_t end) {
  for (uint32_t x = begin; x < end; ++x)
    for (int p = 0; p < 4; ++p)
      if (a[p][x] != b[p][x]) return x;
  return std::nullopt;
}

inline std::string where(std::optional<uint32_t> address) {
  if (!address) return "nowhere";
  const uint32_t a = *address;
  if (a < kScreenEnd) return "row " + std::to_string(a / 128) + " byte " + std::to_string(a % 128);
  return "bank 1 offset " + std::to_string(a - kBank1);
}

// A test with the display open over random video memory, the window the whole
// screen at origin (0, 0) and divisor 1, so that world units are pixels.
class CursorFixture : public DriverTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(64), 0);
    full_screen_window();
    fill_random(machine().vga, 11);
    before = machine().vga.planes();
  }
  const Planes& now() { return machine().vga.planes(); }
  // The screen and the off-screen area are as at the start, but for the given
  // range of plane addresses.
  void expect_unchanged_but(uint32_t skip_begin, uint32_t skip_end) {
    EXPECT_EQ(where(first_difference(before, now(), 0, skip_begin)), "nowhere");
    EXPECT_EQ(where(first_difference(before, now(), skip_end, machine::kPlaneBytes)), "nowhere");
  }
  // As at the start, but for the arrow's save area, which holds what was under it.
  void expect_as_before() { expect_unchanged_but(kCursorArea, kCursorArea + 30); }
  machine::VgaCounters counted() { return machine().vga.counters(); }
  Planes before{};
};

}  // namespace vgwtest
