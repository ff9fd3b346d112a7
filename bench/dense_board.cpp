/*
 * Builds a fixed workload as a list of driver calls without making any of them. Board turns
 * operation names into slots and collects the calls, while strings and bitmaps go into the
 * session's memory at once, so the far pointers in the list belong to that session. One fixed-seed
 * generator feeds every random choice, so adding, dropping or moving a draw changes all the shapes
 * after it. The list must be played in order, since colour, scale, window and position carry over
 * from one call to the next.
 */
#include "bench/dense_board.hpp"

#include <random>

#include "host/backends/operations.hpp"

namespace bench {

namespace {

constexpr int kBoardWidth = 4096, kBoardHeight = 3072;  // world units: the screen at divisor 4

class Board {
 public:
  explicit Board(host::Session& s) : s_(s), rng_(20261221) {}

  // The name must be a known operation, because the lookup result is used unchecked.
  void add(std::string_view op, std::vector<uint16_t> words) {
    calls_.push_back({host::find_operation(op)->slot, std::move(words)});
  }
  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  // Both ends are included: at(40, 300) draws pick(261), 0 to 260, and adds 40. A negative result
  // comes back as its 16-bit two's complement.
  uint16_t at(int lo, int hi) { return static_cast<uint16_t>(lo + static_cast<int>(pick(static_cast<uint32_t>(hi - lo + 1)))); }

  // The length goes in one leading byte, so a text may have at most 255 characters. Each string
  // gets its own block because the calls run only after the whole list is built.
  hw::FarPtr counted(const std::string& text, const char* name) {
    std::vector<uint8_t> b(text.size() + 1);
    b[0] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) b[i + 1] = static_cast<uint8_t>(text[i]);
    return s_.place(b, name);
  }

  std::string label() {
    static const char* const kParts[] = {"U", "R", "C", "J", "TP", "Q", "D", "L"};
    return std::string(kParts[pick(8)]) + std::to_string(1 + pick(240));
  }

  host::Session& s_;
  std::mt19937 rng_;
  std::vector<BoardCall> calls_;
  BoardCounts n_;
};

}  // namespace

std::vector<BoardCall> dense_board(host::Session& s, BoardCounts* counts, std::string_view raster_mode) {
  Board b(s);
  b.add("set_scale", {4});
  b.add("set_window", {0, 0, kBoardWidth - 1, kBoardHeight - 1});
  b.add("set_origin", {0, 0});
  b.add(raster_mode, {});
  b.add("clear_rect", {0, 0, kBoardWidth - 1, kBoardHeight - 1});
  b.add("set_colour", {8});
  b.add("grid_dots", {100});
  // Traces: routed at 0, 90 and 45 degrees mostly, some at any angle; short
  // ones are the commonest.
  static const uint16_t kWidths[] = {9, 13, 17, 25, 41};
  static const int kDirections[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1},
                                        {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}};
  for (int i = 0; i < 1300; ++i) {
    // Colour alternates every 100 traces: 12 at 0, 200 and so on, 10 at 100, 300 and so on.
    if (i % 100 == 0) b.add("set_colour", {static_cast<uint16_t>(i % 200 == 0 ? 12 : 10)});
    const int x1 = b.at(40, kBoardWidth - 40), y1 = b.at(40, kBoardHeight - 40);
    const int length = b.pick(4) == 0 ? b.at(300, 900) : b.at(40, 300);
    int dx, dy;
    if (b.pick(7) == 0) {
      // A negative offset arrives here as a large positive number, but the cast of the sum below
      // wraps it back: -5 becomes 65531, and 100 + 65531 = 65631 is stored as 95.
      dx = b.at(-length, length);
      dy = b.at(-length, length);
    } else {
      const int* d = kDirections[b.pick(8)];
      dx = d[0] * length;
      dy = d[1] * length;
    }
    // An end may lie outside the board, so the driver's clipping is exercised too. Three in five
    // take the value 2, round ends.
    b.add("wide_line", {static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                        static_cast<uint16_t>(x1 + dx), static_cast<uint16_t>(y1 + dy),
                        kWidths[b.pick(5)], static_cast<uint16_t>(b.pick(5) < 3 ? 2 : 1)});
    ++b.n_.traces;
  }
  // Pads: round, and obround both ways.
  b.add("set_colour", {14});
  for (int i = 0; i < 500; ++i) {
    const uint16_t x = b.at(60, kBoardWidth - 60), y = b.at(60, kBoardHeight - 60);
    const uint16_t r = b.at(16, 60);
    uint16_t rx = r, ry = r;
    // Three pads in ten grow along one axis. The right side of an assignment is evaluated first,
    // so the growth is drawn before the axis.
    if (b.pick(10) < 3) (b.pick(2) ? rx : ry) = static_cast<uint16_t>(r + b.at(10, 50));
    b.add("pad", {x, y, rx, ry, 1});
    ++b.n_.pads;
  }
  // Arcs: quarter and half rings.
  b.add("set_colour", {11});
  for (int i = 0; i < 40; ++i) {
    // The 500-unit margin keeps whole rings on the board: radius at most 400, plus half of the
    // greatest width used here, 25.
    const int cx = b.at(500, kBoardWidth - 500), cy = b.at(500, kBoardHeight - 500);
    const int r = b.at(60, 400);
    const bool right = b.pick(2) != 0, half = b.pick(3) == 0;
    const int sx = right ? r : -r;
    const std::vector<uint16_t> ends =
        half ? std::vector<uint16_t>{static_cast<uint16_t>(cx), static_cast<uint16_t>(cy - r),
                                     static_cast<uint16_t>(cx), static_cast<uint16_t>(cy + r)}
             : std::vector<uint16_t>{static_cast<uint16_t>(cx + sx), static_cast<uint16_t>(cy),
                                     static_cast<uint16_t>(cx), static_cast<uint16_t>(cy - r)};
    std::vector<uint16_t> w = {static_cast<uint16_t>(cx), static_cast<uint16_t>(cy)};
    // Both halves share centre, radius and end points; only the order of the ends tells them
    // apart.
    if (half && !right) w.insert(w.end(), {ends[2], ends[3], ends[0], ends[1]});
    else w.insert(w.end(), ends.begin(), ends.end());
    w.push_back(static_cast<uint16_t>(r));
    w.push_back(kWidths[b.pick(4)]);
    b.add("wide_arc", w);
    ++b.n_.arcs;
  }
  // Bold lines: at divisor 4 a bold line is drawn as its plain line.
  b.add("set_colour", {15});
  for (int i = 0; i < 60; ++i) {
    const uint16_t x = b.at(0, kBoardWidth - 400), y = b.at(0, kBoardHeight - 400);
    b.add("bold_line", {x, y, static_cast<uint16_t>(x + b.at(0, 400)), static_cast<uint16_t>(y + b.at(0, 400))});
    ++b.n_.bold_lines;
  }
  // Labels in the stroke font.
  for (int i = 0; i < 120; ++i) {
    const hw::FarPtr t = b.counted(b.label(), "stroke label");
    b.add("stroke_text", {t.segment, t.offset, b.at(0, kBoardWidth - 200), b.at(40, kBoardHeight - 40),
                          static_cast<uint16_t>(1 + b.pick(2))});
    ++b.n_.stroke_labels;
  }
  // Turned bitmaps (logos, fiducials), a bitmap pixel a screen pixel.
  std::vector<uint8_t> bits(64 * 8);
  // Only the low byte of i * 13 survives, so the pattern repeats after 256 bytes.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(0x3C ^ (i * 13));
  const hw::FarPtr logo = s.place(bits, "logo");
  for (int i = 0; i < 16; ++i) {
    b.add("move_to", {b.at(0, kBoardWidth - 300), b.at(0, kBoardHeight - 300)});
    const uint16_t size = i % 2 ? 64 : 32;
    // The stride follows the size: the 32-pixel bitmap reads the block's first 128 bytes as 32
    // rows of 4. Orientation runs through 0 to 7 twice, even ones always at size 32 and odd ones
    // at 64.
    b.add("blit_bitmap", {logo.segment, logo.offset, size, static_cast<uint16_t>(size / 8), 0, 0,
                          static_cast<uint16_t>(size - 1), static_cast<uint16_t>(size - 1),
                          static_cast<uint16_t>(i % 8)});
    ++b.n_.bitmaps;
  }
  // The title block in the bitmap font, which draws at divisor 1 only.
  b.add("set_scale", {1});
  b.add("set_window", {0, 0, 1023, 767});
  for (int i = 0; i < 40; ++i) {
    const hw::FarPtr t = b.counted("REV " + std::to_string(i) + " " + b.label() + " BOARD VGW-1024", "bitmap label");
    // Four columns start at 8, 264, 520 and 776, all multiples of 8, so a shift of 1 or 2 gives
    // unaligned text. Labels in one column are 16 rows apart.
    b.add("text", {t.segment, t.offset, static_cast<uint16_t>(8 + 256 * (i % 4) + b.pick(3)),
                   static_cast<uint16_t>(600 + 4 * i)});
    ++b.n_.bitmap_labels;
  }
  if (counts) *counts = b.n_;
  // A member is not moved implicitly on return, so without std::move the whole list would be
  // copied.
  return std::move(b.calls_);
}

}  // namespace bench
