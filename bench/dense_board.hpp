// A dense board redrawn at divisor 4, as a CAD host redraws it at every pan
// and zoom: the screen cleared, the grid, about 1,300 traces in several widths
// with flat and round ends, 500 round and obround pads, 40 arcs, bold lines,
// labels in the stroke font and (at divisor 1) in the bitmap font, and turned
// bitmaps. The same calls for every build and backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/backends/session.hpp"

namespace bench {

struct BoardCall {
  unsigned slot;
  std::vector<uint16_t> words;
};

// What the board holds, for the benchmark's description.
struct BoardCounts {
  int traces = 0, pads = 0, arcs = 0, bold_lines = 0, stroke_labels = 0, bitmap_labels = 0,
      bitmaps = 0;
};

// The board's calls, its strings and bitmaps placed in the session's memory.
// The display must be open with its buffers; the calls set the divisor, the
// window and the origin themselves. `raster_mode` names the mode it draws in
// (normal_mode, xor_mode or highlight_mode).
std::vector<BoardCall> dense_board(host::Session& s, BoardCounts* counts = nullptr,
                                   std::string_view raster_mode = "normal_mode");

}  // namespace bench
