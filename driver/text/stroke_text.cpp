#include "text/stroke_text.hpp"

#include "coords/lines.hpp"
#include "coords/scale.hpp"
#include "raster/adapter.hpp"
#include "raster/frame_layout.hpp"
#include "raster/primitives.hpp"
#include "state/driver_data.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"
#include "text/bitmap_text.hpp"
#include "text/stroke_font.hpp"

namespace vgw {

namespace {

constexpr uint8_t kEscapeMark = 0xFF;
constexpr uint8_t kOverbarBit = 0x80;
constexpr int16_t kAdvance = 8;    // font units from one character's origin to the next
constexpr int16_t kLineStep = 10;  // font units between the characters of a column
constexpr int16_t kOverbarRise = 8;

// The product's low 16 bits, as one 16-bit IMUL leaves them.
inline int16_t mul16(int16_t a, int16_t b) {
  return static_cast<int16_t>(mul32(a, b));
}
inline int16_t neg16(int16_t v) {
  return sub16(0, v);
}

// Single symbols and single blanks always come from the stroke font; every
// other string at size 1 and divisor 1 is bitmap text.
bool falls_back(HostString s, int16_t size) {
  if (size != 1 || g_driver.state.scale != 1) return false;
  return !(s.count == 1 && char_at(s, 0) <= 0x20);
}

// Whether the point (dx, dy) units from the CurrentPoint lies in the window,
// reckoned in 32 bits, and, unless the pen is `mapped`, its pixel, as the
// 16-bit mapping without a table gives it, on the screen.
bool corner_inside(int16_t dx, int16_t dy, bool mapped) {
  const DrawState& st = g_driver.state;
  const int32_t x = int32_t{st.cur_x} + dx, y = int32_t{st.cur_y} + dy;
  return x >= st.win_xmin && x <= st.win_xmax && y >= st.win_ymin && y <= st.win_ymax &&
         (mapped || on_screen(add16(sub16(static_cast<int16_t>(x), st.win_xmin), st.org_x),
                              add16(sub16(static_cast<int16_t>(y), st.win_ymin), st.org_y)));
}

// Draws one stroke list at m font units a unit, from the CurrentPoint: each
// movement multiplied by m, its product kept to 16 bits.
void draw_strokes(const uint8_t* list, int16_t m) {
  for (; *list != 0; ++list) {
    const uint16_t w = StrokeWords.word[*list];
    const int16_t ddx = mul16(stored_dx(w), m), ddy = mul16(stored_dy(w), m);
    if (stored_draws(w)) {
      line_rel(ddx, ddy);
    } else {
      move_rel(ddx, ddy);
    }
  }
}

// A string at size 1 << shift (shift 0 to 3) lies boxed when every
// character is printable and the cells of all of them, side by side from the
// CurrentPoint, lie inside the window. Every stroke of it then has both ends
// in the window, where line_rel passes them to the mapping as they stand:
// the clipping is proved once for the string. Such a string is drawn here,
// stroke by stroke as line_rel would draw it, and true returned; the
// CurrentPoint stays where it is.
//
// Without a table (divisor 1) a point maps to itself moved by the window's
// corner and the origin, so that the pixels of the strokes are the
// CurrentPoint's moved by the same 16-bit sums; with the box's far corners
// also on the screen (a box that fits on it is at most 1,016 by 72 units)
// no sum wraps past either, and every stroke is on the screen. With a
// table, the pen walks in units from the window's corner and each end is
// looked up, as map_point does; a stroke with an end off the screen is left
// out, as the segment drawing leaves it out.
[[gnu::noinline]] bool draw_boxed(HostString s, uint8_t shift) {
  const DrawState& st = g_driver.state;
  if (s.count > (127 >> shift)) return false;
  for (uint8_t k = 0; k < s.count; ++k) {
    const uint8_t c = char_at(s, k);
    if (c < 0x20 || (c & kOverbarBit)) return false;
  }
  const bool mapped = st.scale != 1 && st.scale_table_seg != 0 && st.table_entries != 0;
  if (!corner_inside(0, static_cast<int16_t>(kCellTop << shift), mapped) ||
      !corner_inside(static_cast<int16_t>((kCellRight * s.count) << shift),
                     static_cast<int16_t>(kCellBottom << shift), mapped)) {
    return false;
  }
  // The pen walks the strokes from the string's origin, each stroke going to
  // the writer the segment drawing would choose for it: the span writer's
  // bytes for a row, the column writer's for a column, the line walk's
  // pixels for a slanted one, ends in order.
  hw::StrokePen& pen = hw::stroke_pen();
  pen.words = StrokeWords.word;
  pen.bank = &g_driver.adapter.bank;
  pen.index = stroke_index();
  pen.chars = s.chars;
  pen.count = s.count;
  pen.x = sub16(st.cur_x, st.win_xmin);
  pen.y = sub16(st.cur_y, st.win_ymin);
  pen.org_x = st.org_x;
  pen.org_y = st.org_y;
  pen.segment = mapped ? st.scale_table_seg : 0;
  pen.entries = st.table_entries;
  pen.shift = shift;
  pen.planes = st.plane_mask;
  pen.function = st.raster_op;
  hw::stroke_walk();
  return true;
}

// The stroke loop: the characters from the CurrentPoint on, each starting
// where the one before left the pen, moved by the column step when the size
// is negative. All arithmetic wraps at 16 bits; line_rel clips every stroke.
void stroke_loop(HostString s, int16_t size) {
  DrawState& st = g_driver.state;
  const int16_t start_x = st.cur_x, start_y = st.cur_y;
  if (s.count != 0 && size != 0) {
    int16_t m = size, step_x = 0, step_y = 0;
    if (size < 0) {
      m = neg16(size);
      step_x = mul16(-kAdvance, m);
      step_y = mul16(kLineStep, m);
      move_rel(neg16(step_x), neg16(step_y));  // the first step comes back to the start
    }
    const uint16_t u = static_cast<uint16_t>(m);
    const uint8_t shift = (u & (u - 1)) == 0 ? static_cast<uint8_t>(__builtin_ctz(u)) : 0xFF;
    if (size > 0 && shift <= 3 && draw_boxed(s, shift)) {
      move_to(start_x, start_y);
      return;
    }
    // The alternate symbols serve the first character only.
    bool armed = st.alternate_glyph != 0;
    st.alternate_glyph = 0;
    for (uint8_t k = 0; k < s.count; ++k) {
      if (size < 0) move_rel(step_x, step_y);  // a row of characters steps by nothing
      const uint8_t c = char_at(s, k);
      if (c & kOverbarBit) {
        const int16_t x = st.cur_x, y = st.cur_y;
        move_rel(0, neg16(mul16(kOverbarRise, m)));
        line_rel(mul16(kAdvance, m), 0);
        move_to(x, y);
      }
      const uint8_t g = static_cast<uint8_t>(c & 0x7F);
      const bool alternate = armed && g < kAlternateGlyphs;
      armed = false;
      draw_strokes(stroke_list(g, alternate), m);
    }
  }
  move_to(start_x, start_y);
}

// A stroke-text call from its placed CurrentPoint, once the escape test has
// passed or been left out: the fallback to bitmap text, or the stroke loop.
void stroke_text_from(HostString s, int16_t size) {
  if (falls_back(s, size)) {
    draw_bitmap_string(s);
  } else {
    stroke_loop(s, size);
  }
  g_driver.state.alternate_glyph = 0;
}

}  // namespace

void stroke_text_entry(bool relative, hw::FarPtr string, int16_t x, int16_t y, int16_t size) {
  const HostString s = counted_string(string);
  // The escape string, an empty string with 0xFF behind its length byte,
  // arms the alternate symbols for the next stroke character. The relative
  // form has no escape test: to it the escape string is an empty string.
  if (!relative && s.count == 0 && char_at(s, 0) == kEscapeMark) {
    g_driver.state.alternate_glyph = 1;
    return;
  }
  place_text(relative, x, y);
  stroke_text_from(s, size);
}

void stroke_text_cstr_entry(bool relative, int16_t max_len, hw::FarPtr string, int16_t x, int16_t y,
                            int16_t size) {
  place_text(relative, x, y);
  // The converted string goes to the absolute form at the CurrentPoint, past
  // its escape test: an empty string never acts as the escape.
  stroke_text_from(to_counted_string(max_len, string), size);
}

}  // namespace vgw
