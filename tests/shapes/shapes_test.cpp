/*
 * Plays scripts of calls and turns the resulting screens into pixel lists that tests can compare.
 * render plays its script in a session of its own and reads the screen back through lit_pixels_of,
 * whose fixed row order lets two pictures be compared with ==. Lists built by hand go through
 * in_screen_order first.
 */
#include "tests/shapes/shapes_test.hpp"

#include <algorithm>
#include <map>

namespace vgwtest {

Pixels lit_pixels_of(host::Session& s) {
  Pixels out;
  const machine::Vga& vga = s.machine().vga;
  for (int y = 0; y < machine::kScreenHeight; ++y) {
    for (int xb = 0; xb < machine::kRowBytes; ++xb) {
      const uint32_t a = uint32_t(y) * machine::kRowBytes + xb;
      // One address holds a bit of eight neighbouring pixels in each plane, so four zero bytes
      // mean eight pixels of colour 0.
      if ((vga.plane_byte(0, a) | vga.plane_byte(1, a) | vga.plane_byte(2, a) |
           vga.plane_byte(3, a)) == 0)
        continue;
      for (int bit = 0; bit < 8; ++bit)
        if (vga.pixel(xb * 8 + bit, y) != 0) out.emplace_back(xb * 8 + bit, y);
    }
  }
  return out;
}

Pixels in_screen_order(Pixels p) {
  std::sort(p.begin(), p.end(), [](auto a, auto b) {
    return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first);
  });
  // unique drops only adjacent duplicates, so it depends on the sort before it.
  p.erase(std::unique(p.begin(), p.end()), p.end());
  return p;
}

void play(host::Session& s, const Script& calls) {
  for (const HostCall& c : calls) {
    std::vector<uint16_t> words;
    // Negative arguments wrap: -3 is passed as 65533.
    for (int v : c.args) words.push_back(static_cast<uint16_t>(v));
    const std::optional<host::Operation> op = host::find_operation(c.operation);
    if (!op) throw std::invalid_argument("unknown operation " + c.operation);
    s.call(op->slot, words);
  }
}

// One-sided: an empty `a` passes and stray pixels in `b` go unnoticed, so a full comparison needs
// both orders.
bool within_a_pixel(const Pixels& a, const Pixels& b) {
  const std::set<std::pair<int, int>> near(b.begin(), b.end());
  for (const auto& [x, y] : a) {
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) found = near.count({x + dx, y + dy}) != 0;
    if (!found) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") has no counterpart within a pixel";
      return false;
    }
  }
  return true;
}

std::map<int, std::pair<int, int>> row_extents(const Pixels& p) {
  std::map<int, std::pair<int, int>> rows;
  for (const auto& [x, y] : p) {
    // The first pixel of a row opens it as (x, x) and later ones widen it: x 7, 3, 5 give (3, 7).
    // Rows without pixels get no entry.
    auto [it, fresh] = rows.try_emplace(y, x, x);
    if (!fresh) it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
  }
  return rows;
}

void ShapesTest::SetUp() {
  ASSERT_EQ(open_display(4), 0);
  full_screen_window();
}

Pixels ShapesTest::render(const Script& calls) {
  host::Session s(options);
  const hw::FarPtr seg = s.place_zero(2, "seg"), st = s.place_zero(1, "st");
  s.call("open_display", {seg.segment, seg.offset, 4, st.segment, st.offset});
  s.call("set_window", {0, 0, 1023, 767});
  s.call("set_origin", {0, 0});
  play(s, calls);
  return lit_pixels_of(s);
}

std::pair<int16_t, int16_t> ShapesTest::current_point() {
  const vgw::DriverData d = state();
  return {d.state.cur_x, d.state.cur_y};
}

}  // namespace vgwtest
