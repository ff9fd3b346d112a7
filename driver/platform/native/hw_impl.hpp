// The platform seam of the native build: every access goes to the machine
// models of the machine the native backend has attached.
#pragma once

#include <stdint.h>

namespace machine {
struct Machine;
}

namespace hw {

namespace native {
struct Platform {
  machine::Machine* machine = nullptr;
  uint16_t code_segment = 0;      // where the host placed the image block
  uint16_t image_paragraphs = 0;  // the real image's load size
};
extern Platform platform;
}  // namespace native

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void port_out_pair(uint16_t port, uint8_t index, uint8_t data);
uint8_t window_read(uint16_t offset);
void window_write(uint16_t offset, uint8_t value);
inline void window_read_then_write(uint16_t offset, uint8_t value) {
  (void)window_read(offset);
  window_write(offset, value);
}
inline void window_fill(uint16_t offset, uint16_t count, uint8_t value) {
  for (; count != 0; --count, ++offset) window_write(offset, value);
}
inline void window_write_back(uint16_t offset, uint16_t count) {
  for (; count != 0; --count, ++offset) window_write(offset, window_read(offset));
}
inline void window_to_buffer(uint16_t offset, uint16_t count, uint8_t* buffer) {
  for (; count != 0; --count, ++offset) *buffer++ = window_read(offset);
}
inline void buffer_to_window(const uint8_t* buffer, uint16_t offset, uint16_t count) {
  for (; count != 0; --count, ++offset) window_write(offset, *buffer++);
}
uint8_t far_read8(FarPtr p);
void far_write8(FarPtr p, uint8_t value);
uint16_t far_read16(FarPtr p);
void far_write16(FarPtr p, uint16_t value);
void far_fill_pairs(FarPtr p, uint16_t pairs, uint16_t first, uint16_t second);
DosResult dos_allocate(uint16_t paragraphs);
uint16_t dos_free(uint16_t segment);
DosResult dos_resize(uint16_t segment, uint16_t paragraphs);
void dos_print(const char* dollar_terminated);
VideoMode bios_get_mode();
void bios_set_mode(uint8_t mode);
void bios_select_page(uint8_t page);
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column);
uint16_t rom_read16(uint16_t offset);
uint8_t rom_read8(uint16_t offset);
uint16_t bios_vbe(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, FarPtr es_di);
void vbe_window_call(const FarPtr& function, uint16_t bx, uint16_t dx);
inline uint16_t code_segment() { return native::platform.code_segment; }

}  // namespace hw

// The argument words of the current call as they would lie on the host's
// stack, ending at the end of the array (the last word pushed lowest): the
// native backend puts them there.
extern "C" uint16_t vgw_arg_words[];

namespace hw {

namespace native {
inline constexpr uint8_t kArgWords = 9;  // the most any slot takes
}  // namespace native

// Word kIndex in push order (0 = pushed first) of a call of kWords words.
template <uint8_t kWords, uint8_t kIndex>
inline uint16_t call_word() {
  static_assert(kIndex < kWords && kWords <= native::kArgWords);
  return vgw_arg_words[native::kArgWords - 1 - kIndex];
}
template <uint8_t kWords, uint8_t kIndex>
inline int16_t call_sword() {
  return static_cast<int16_t>(call_word<kWords, kIndex>());
}
template <uint8_t kWords, uint8_t kIndex>
inline uint8_t call_byte() {
  return static_cast<uint8_t>(call_word<kWords, kIndex>());
}
// The far pointer of arguments kIndex (segment) and kIndex + 1 (offset).
template <uint8_t kWords, uint8_t kIndex>
inline FarPtr call_far() {
  return FarPtr{call_word<kWords, kIndex + 1>(), call_word<kWords, kIndex>()};
}
inline uint16_t image_paragraphs() { return native::platform.image_paragraphs; }

// ---- Bitmap text: a cell split over two byte columns, as the real image's -
inline void window_carry_cell(uint16_t offset, const uint8_t* bits, uint8_t shift, uint8_t* carry) {
  for (uint8_t i = 0; i < 8; ++i, offset = static_cast<uint16_t>(offset - 128)) {
    const uint16_t row = static_cast<uint16_t>((bits[i] << 8) >> shift);
    window_read_then_write(offset, static_cast<uint8_t>((row >> 8) | carry[i]));
    carry[i] = static_cast<uint8_t>(row);
  }
}

// ---- The runs of an x-major edge in a table of spans (as the real image's) ----
inline void far_x_runs(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                       int16_t straight, int16_t turn, int16_t entry_step) {
  int16_t start = x;
  for (;;) {
    const bool last = steps == 0;
    if (last || term > 0) {
      const FarPtr lo{entry, segment}, hi{static_cast<uint16_t>(entry + 2), segment};
      const int16_t min = static_cast<int16_t>(far_read16(lo)), max = static_cast<int16_t>(far_read16(hi));
      if (min > max) {
        far_write16(lo, static_cast<uint16_t>(start));
        far_write16(hi, static_cast<uint16_t>(x));
      } else {
        if (start < min) far_write16(lo, static_cast<uint16_t>(start));
        if (x > max) far_write16(hi, static_cast<uint16_t>(x));
      }
      if (last) return;
      entry = static_cast<uint16_t>(entry + entry_step);
      term = static_cast<int16_t>(term + turn);
      x = static_cast<int16_t>(x + 1);
      start = x;
    } else {
      term = static_cast<int16_t>(term + straight);
      x = static_cast<int16_t>(x + 1);
    }
    --steps;
  }
}

// ---- The points of a y-major edge in a table of spans (as the real image's) ----
inline void far_y_points(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                         int16_t straight, int16_t turn, int16_t step) {
  for (;;) {
    const FarPtr lo{entry, segment}, hi{static_cast<uint16_t>(entry + 2), segment};
    const int16_t min = static_cast<int16_t>(far_read16(lo));
    if (min > static_cast<int16_t>(far_read16(hi))) {
      far_write16(lo, static_cast<uint16_t>(x));
      far_write16(hi, static_cast<uint16_t>(x));
    } else if (x < min) {
      far_write16(lo, static_cast<uint16_t>(x));
    } else if (x > static_cast<int16_t>(far_read16(hi))) {
      far_write16(hi, static_cast<uint16_t>(x));
    }
    if (steps == 0) return;
    entry = static_cast<uint16_t>(entry + 4);
    --steps;
    if (term > 0) {
      term = static_cast<int16_t>(term + turn);
      x = static_cast<int16_t>(x + step);
    } else {
      term = static_cast<int16_t>(term + straight);
    }
  }
}

}  // namespace hw

// Line walks: the twins of the real image's assembly (platform/native/line_walk.hpp).
#include "line_walk.hpp"

// Span rows: the twin of the real image's assembly (platform/native/span_rows.hpp).
#include "span_rows.hpp"

// Window reads into far memory: the twin of the real image's assembly.
namespace hw {
inline uint16_t window_to_far_inverted(uint16_t offset, FarPtr to, uint16_t count) {
  for (; count != 0; --count, ++offset, ++to.offset) far_write8(to, static_cast<uint8_t>(~window_read(offset)));
  return offset;
}
}  // namespace hw

// Bitmap rows: the twin of the real image's assembly.
extern "C" void vgw_program_bank(uint8_t bank);
namespace hw {
inline void bitmap_rows(uint16_t offset, FarPtr from, uint16_t stride, uint16_t rows, uint16_t bytes,
                        uint8_t shift, bool map_bank_1) {
  for (;;) {
    FarPtr at = from;
    uint16_t to = offset;
    uint16_t pair = 0;
    for (uint16_t k = bytes; k != 0; --k, ++at.offset, ++to) {
      pair = static_cast<uint16_t>((pair << 8) | far_read8(at));
      window_read_then_write(to, static_cast<uint8_t>(pair >> shift));
    }
    if (shift != 0) window_read_then_write(to, static_cast<uint8_t>(pair << (8 - shift)));
    if (--rows == 0) return;
    from.offset = static_cast<uint16_t>(from.offset + stride);
    offset = static_cast<uint16_t>(offset + 128);
    if (offset < 128 && map_bank_1) vgw_program_bank(1), map_bank_1 = false;
  }
}
}  // namespace hw

namespace hw {

// ---- The rows of a span table painted (as the real image's) ----
inline uint16_t window_table_rows(uint16_t segment, uint16_t entry, uint16_t count, uint16_t offset,
                                  int16_t shift, uint8_t op, uint8_t ready) {
  for (uint16_t n = 0; n < count; ++n, entry = static_cast<uint16_t>(entry + 4),
                offset = static_cast<uint16_t>(offset + 128)) {
    const int16_t min = static_cast<int16_t>(far_read16(FarPtr{entry, segment}));
    const int16_t max = static_cast<int16_t>(far_read16(FarPtr{static_cast<uint16_t>(entry + 2), segment}));
    if (min > max) continue;
    int16_t x1 = static_cast<int16_t>(min + shift), x2 = static_cast<int16_t>(max + shift);
    if (x1 > 1023 || x2 < 0) continue;
    if (x1 < 0) x1 = 0;
    if (x2 > 1023) x2 = 1023;
    if (ready == 0) return n;
    const uint8_t invert = op == 0x08 ? 0xFF : 0x00;
    uint16_t at = static_cast<uint16_t>(offset + (static_cast<uint16_t>(x1) >> 3));
    uint8_t lead = static_cast<uint8_t>(0xFF >> (x1 & 7)), tail = static_cast<uint8_t>(~(0x7F >> (x2 & 7)));
    uint16_t whole = static_cast<uint16_t>((x2 >> 3) - (x1 >> 3) + 1);
    if (whole == 1) lead = static_cast<uint8_t>(lead & tail), tail = 0xFF;
    if (lead != 0xFF) {
      window_read_then_write(at, static_cast<uint8_t>(lead ^ invert));
      at = static_cast<uint16_t>(at + 1);
      --whole;
    }
    if (tail != 0xFF) --whole;
    if (whole != 0) {
      if (op == 0x10 || op == 0x08) {
        window_fill(at, whole, static_cast<uint8_t>(0xFF ^ invert));
        at = static_cast<uint16_t>(at + whole);
      } else {
        for (; whole != 0; --whole, at = static_cast<uint16_t>(at + 1)) window_read_then_write(at, 0xFF);
      }
    }
    if (tail != 0xFF) window_read_then_write(at, static_cast<uint8_t>(tail ^ invert));
  }
  return count;
}

}  // namespace hw
