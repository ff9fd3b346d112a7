// What the raster hot loops cost: instructions the real image executes per
// pixel and per byte (counted exactly in the emulator), and the native build's
// line rate.
#include <chrono>
#include <cstdio>

#include "host/backends/session.hpp"

namespace {

// Leaves the display open and the window at the full 1024 by 768 screen, so the coordinates in the
// measurements below stay inside it. Each far pointer is passed as two words, segment then offset,
// and the placed blocks belong to the session that is returned.
host::Session open_session(host::BackendKind kind) {
  host::SessionOptions o;
  o.backend = kind;
  host::Session s(o);
  const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg");
  const hw::FarPtr st = s.place(std::vector<uint8_t>(1), "st");
  s.call("open_display", {seg.segment, seg.offset, 1, st.segment, st.offset});
  s.call("set_window", {0, 0, 1023, 767});
  return s;
}

uint64_t instructions(host::Session& s, std::string_view op, std::initializer_list<uint16_t> words) {
  return s.call(op, words).instructions;
}

}  // namespace

int main() {
  host::Session emu = open_session(host::BackendKind::emulated);
  // Both ends coincide, so this is nearly all call overhead; it is the baseline subtracted from
  // the line counts below.
  const uint64_t empty = instructions(emu, "line", {5, 5, 5, 5});
  const uint64_t x_major = instructions(emu, "line", {0, 0, 1023, 300});
  const uint64_t y_major = instructions(emu, "line", {0, 0, 300, 767});
  // Spans 1023 columns and 300 rows like the x-major line, so the two per-pixel figures compare
  // directly.
  const uint64_t dashed = instructions(emu, "dashed_line", {0, 10, 1023, 310});
  const uint64_t fill = instructions(emu, "fill_rect", {0, 0, 1023, 767});
  const uint64_t clear = instructions(emu, "clear_rect", {0, 0, 1023, 767});
  std::printf("real image, instructions executed (emulator count):\n");
  std::printf("  one-pixel line call         %8llu\n", (unsigned long long)empty);
  // With counts of 11240 and 1000, for example, this would print (11240 - 1000) / 1024 = 10.00.
  std::printf("  x-major line, 1024 pixels   %8llu  %.2f per pixel\n", (unsigned long long)x_major,
              double(x_major - empty) / 1024);
  std::printf("  y-major line, 768 pixels    %8llu  %.2f per pixel\n", (unsigned long long)y_major,
              double(y_major - empty) / 768);
  std::printf("  dashed x-major, 1024 pixels %8llu  %.2f per pixel\n", (unsigned long long)dashed,
              double(dashed - empty) / 1024);
  // 1024 x 768 pixels at eight to a byte make 98304 bytes; call overhead stays in this figure.
  std::printf("  full-screen fill            %8llu  %.2f per byte\n", (unsigned long long)fill,
              double(fill) / 98304);
  std::printf("  full-screen clear           %8llu  %.2f per byte\n", (unsigned long long)clear,
              double(clear) / 98304);

  host::Session native = open_session(host::BackendKind::native);
  const int lines = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) {
    const uint16_t x = static_cast<uint16_t>(i % 1024), y = static_cast<uint16_t>(i % 768);
    // x is at most 1023, so 1023 - x cannot go negative before the cast; i = 800 draws from (800,
    // 0) to (223, 32).
    native.call("line", {x, 0, static_cast<uint16_t>(1023 - x), y});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("native build: %.0f lines per second (lines of 300 to 1024 pixels)\n", lines / seconds);
  return 0;
}
