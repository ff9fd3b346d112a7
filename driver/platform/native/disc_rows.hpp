// The rows of a filled circle in the native build: the same choice of rows,
// window accesses, port writes and bank changes in the same order as the
// real image's assembly (platform/realmode/disc_rows.S).
#pragma once

#include <stdint.h>

// Walks one octant of a circle with a midpoint error term and mirrors each step into horizontal
// spans above and below the centre. Each span is thinned when the view is scaled down, clipped to
// the window, mapped to screen coordinates and written through the VGA latches. The caller's
// DiscRows carries both input and results: the bank in force must be right on entry, and the last
// row taken is left in it.
extern "C" void vgw_program_bank(uint8_t bank);

namespace hw {

namespace native {

class DiscWalk {
 public:
  explicit DiscWalk(DiscRows& d) : d_(d) {
    invert_ = d.view.raster_op == 0x08 ? 0xFF : 0x00;
    // With these two operations a whole byte's result does not depend on the latch, so it needs no
    // read first.
    store_ = d.view.raster_op == 0x10 || d.view.raster_op == 0x08;
    d.any = 0;
  }

  void run() {
    int16_t u = 0, v = d_.r, e = static_cast<int16_t>(1 - d_.r);
    do {
      pair(u, v);
      if (e < 0) {
        e = static_cast<int16_t>(e + static_cast<int16_t>(2 * u + 3));
      } else {
        // Row v is drawn only when v is about to shrink, at its widest u. Radius 3 gives
        // half-widths 3, 3, 1, 2 at distances 0, 1, 3, 2.
        pair(v, u);
        e = static_cast<int16_t>(e + static_cast<int16_t>(2 * (u - v) + 5));
        v = static_cast<int16_t>(v - 1);
      }
      u = static_cast<int16_t>(u + 1);
    } while (u < v);
    if (u == v) pair(u, v);
  }

 private:
  void pair(int16_t a, int16_t b) {
    for (uint8_t upper = 0; upper < 2; ++upper) {
      const int16_t row = static_cast<int16_t>(upper ? d_.y - a : d_.y + a);
      if (chosen(row, a, upper)) this->row(row, b);
    }
  }

  bool chosen(int16_t row, int16_t a, uint8_t upper) const {
    if (d_.view.scale <= 1) return true;
    if (a == 0) return upper == 0;
    const uint32_t offset = static_cast<uint32_t>(int32_t{row} - d_.view.win_ymin + upper);
    // Takes the widest row of each group sharing a screen row: the first below the centre, the
    // last above it. At scale 4 those are offsets 0, 4 and 3, 7; win_ymax ends a partial group.
    return offset % d_.view.scale == 0 || (upper != 0 && row == d_.view.win_ymax);
  }

  int16_t mapped(int16_t i) const {
    const DiscView& v = d_.view;
    if (v.scale_table_seg == 0 || v.table_entries == 0) return i;
    uint16_t k = static_cast<uint16_t>(i);
    // A negative index is huge as unsigned, so it also lands on the last entry.
    if (k >= v.table_entries) k = static_cast<uint16_t>(v.table_entries - 1);
    return static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(k << 1), v.scale_table_seg}));
  }

  void row(int16_t y, int16_t b) {
    int16_t lo = static_cast<int16_t>(d_.x - b), hi = static_cast<int16_t>(d_.x + b);
    d_.any = 1;
    // Set before clipping, so invisible rows count too.
    d_.end_x = hi;
    d_.end_y = y;
    if (y < d_.view.win_ymin || y > d_.view.win_ymax) return;
    // The ends cross only when x - b or x + b wraps in 16 bits.
    if (lo > hi) {
      const int16_t t = lo;
      lo = hi;
      hi = t;
    }
    if (lo > d_.view.win_xmax || hi < d_.view.win_xmin) return;
    if (lo < d_.view.win_xmin) lo = d_.view.win_xmin;
    if (hi > d_.view.win_xmax) hi = d_.view.win_xmax;
    int16_t sy = static_cast<int16_t>(y - d_.view.win_ymin);
    int16_t a = static_cast<int16_t>(lo - d_.view.win_xmin), c = static_cast<int16_t>(hi - d_.view.win_xmin);
    if (d_.view.scale != 1) sy = mapped(sy), a = mapped(a), c = mapped(c);
    sy = static_cast<int16_t>(sy + d_.view.org_y);
    a = static_cast<int16_t>(a + d_.view.org_x);
    c = static_cast<int16_t>(c + d_.view.org_x);
    if (d_.view.raster_op == 0x10 && seen_ && seen_row_ == sy && seen_a_ == a && seen_b_ == c) return;
    seen_ = true, seen_row_ = sy, seen_a_ = a, seen_b_ = c;
    const uint16_t width = static_cast<uint16_t>(a), height = static_cast<uint16_t>(sy);
    if (a == c) {
      colour();
      if (width >= 1024 || height >= 768) return;
      bank(sy);
      // The offset wraps at 64K, which the bank makes up for: row 513 gives 128 in bank 1.
      window_read_then_write(static_cast<uint16_t>((height << 7) + (width >> 3)),
                             static_cast<uint8_t>(0x80 >> (a & 7)));
      return;
    }
    if (width >= 1024 || static_cast<uint16_t>(c) >= 1024 || height >= 768) return;
    colour();
    if (a > c) {
      const int16_t t = a;
      a = c;
      c = t;
    }
    bank(sy);
    window_span(static_cast<uint16_t>(height << 7), a, c, invert_, store_);
  }

  void colour() {
    if (loaded_) return;
    loaded_ = true;
    port_out_pair(0x3C4, 2, d_.view.plane_mask);
    port_out_pair(0x3CE, 3, d_.view.raster_op);
  }

  void bank(int16_t y) {
    const uint8_t b = y >= 512 ? 1 : 0;
    if (b == d_.bank) return;
    d_.bank = b;
    vgw_program_bank(b);
  }

  DiscRows& d_;
  uint8_t invert_;
  bool store_;
  bool loaded_ = false;
  bool seen_ = false;
  int16_t seen_row_ = 0, seen_a_ = 0, seen_b_ = 0;
};

}  // namespace native

inline void disc_rows(DiscRows& d) { native::DiscWalk(d).run(); }

}  // namespace hw
