// What each table operation may touch, as the host sees it: the far pointers
// among its argument words and the bytes it documents reading or writing
// through them, the part of the off-screen area it keeps its own data in, and
// the adapter state it must leave behind. The fuzzer's oracle holds every call
// to this.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "machine/memory.hpp"
#include "platform/hw.hpp"

namespace fuzz {

// A far pointer among a slot's argument words: `word` is the push-order index
// of its segment word (the offset word follows).
struct PointerParam {
  uint8_t word;
  bool write;  // the operation writes through it (else it reads)
};
std::span<const PointerParam> pointer_params(unsigned slot);
bool is_pointer_word(unsigned slot, unsigned word);  // segment or offset word of a pointer

// Bytes a call reads or writes through one of its far pointers, from `at`
// with the offset wrapping within the segment, as the processor's does.
struct FarAccess {
  hw::FarPtr at;
  uint32_t length;  // 0 to 65536
  bool write;
  const char* what;
};

// Every access the operation documents for these argument words, given host
// memory as the call finds it (the length byte of a counted string, the
// terminator of a zero-terminated one).
std::vector<FarAccess> far_accesses(unsigned slot, std::span<const uint16_t> words,
                                    const machine::Memory& memory);

// The linear ranges [begin, end) of an access, split where the offset wraps.
// The addresses are not folded to 1 MB: above 0xFFFFF lies nothing.
std::vector<std::pair<uint32_t, uint32_t>> linear_ranges(const FarAccess& access);

// Plane addresses of video memory from here on lie past row 767: bank 1
// offsets 0x8000 to 0xFFFF.
inline constexpr uint32_t kOffscreenBegin = 0x18000;
inline constexpr uint32_t kPlaneEnd = 0x20000;

// The part of the off-screen area the operation may read and write: the
// clearing of open_display, the arrow's save area, the region save area;
// empty (begin = end) for every other operation.
struct PlaneRange {
  uint32_t begin, end;
};
PlaneRange offscreen_allowance(unsigned slot);
// Operations that read the screen and write no pixel of it while the display
// is open: save_region writes only its save area, read_rows nothing at all.
bool writes_no_pixel(unsigned slot);

// The parts of the driver's own DOS blocks the operation may write: the
// ScaleTable when it fills or refills it, and the ScratchBuffer's first area
// (the RowSpanTable of bands, pads and arcs), both areas (the blit's turned
// copies) or all of it (read-back). Every other write there is a finding.
struct BufferWrites {
  bool scale_table = false;
  uint16_t scratch_bytes = 0;  // from the buffer's start
};
BufferWrites buffer_writes(unsigned slot);

// Operations that end with write mode 0 and function OR whenever they touched
// the adapter at all (open_display when it cleared the screen, too).
bool leaves_mode0_or(unsigned slot);
// Operations whose every pixel lies inside the ClipWindow, so that nothing
// outside the window's screen image may change: lines, bold lines, rectangles,
// point lists and wide arcs (their rows are clipped lines) at every divisor,
// stroke text at divisors other than 1 (at 1 ordinary strings are bitmap text,
// whose overbars lie above the tested rows), and the blit at divisor 1 (at
// other divisors its corner and clip amounts round separately). Pads and wide
// lines paint their general fills up to the screen's edges, bitmap text and
// the arrow are tested on some edges only: they are not held to the window.
bool clips_to_window(unsigned slot, uint16_t scale);

// Operations that may call the video BIOS, and those that may allocate DOS memory.
bool may_call_bios(unsigned slot);
bool allocates(unsigned slot);
// Operations that return a word that is always 0.
bool returns_zero(unsigned slot);

}  // namespace fuzz
