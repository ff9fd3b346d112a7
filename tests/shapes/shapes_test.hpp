// The fixture of the shape tests: the display open with a table for divisors
// up to 4, the window the whole screen at divisor 1, and scripts of host calls
// played in fresh sessions to draw the pictures a shape is compared with.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver_test.hpp"

namespace vgwtest {

using Pixels = std::vector<std::pair<int, int>>;

struct HostCall {
  std::string operation;
  std::vector<int> args;  // each taken modulo 65536
};
using Script = std::vector<HostCall>;

inline Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The pixels sorted rows first, as lit_pixels lists them, each once.
Pixels in_screen_order(Pixels p);

// Every pixel of a session's screen whose colour is not 0, rows first.
Pixels lit_pixels_of(host::Session& s);

// Plays the calls in a session, argument words in push order.
void play(host::Session& s, const Script& calls);

// Whether every pixel of `a` lies within one pixel (in x and y) of one of `b`.
bool within_a_pixel(const Pixels& a, const Pixels& b);

// For each screen row, the smallest and largest lit x.
std::map<int, std::pair<int, int>> row_extents(const Pixels& p);

class ShapesTest : public DriverTest {
 protected:
  void SetUp() override;
  // Plays the calls in this test's session.
  void run(const Script& calls) { play(session(), calls); }
  // The picture the calls draw in a fresh session, set up as this one is.
  Pixels render(const Script& calls);
  std::pair<int16_t, int16_t> current_point();
};

}  // namespace vgwtest
