/*
 * Answers, from a call's slot number and argument words, which memory and adapter state that call
 * may touch. pointer_params holds the positions of the pointers among the words; far_accesses
 * sizes the memory behind the same positions, reading string lengths from host memory where it
 * must, and linear_ranges turns such an access into linear addresses. The other functions are
 * lookups by slot for off-screen memory, driver buffers, write mode, clipping, and BIOS and DOS
 * use. No state is kept here, so far_accesses has to see host memory before the operation has
 * changed it.
 */
#include "fuzz/call_contract.hpp"

#include <algorithm>
#include <array>

namespace fuzz {

namespace {

constexpr PointerParam kBufferParams[] = {{0, true}, {3, true}};  // scratch_seg word, status byte
constexpr PointerParam kExtentParams[] = {{0, true}, {2, true}};  // max_x, max_y
constexpr PointerParam kPointListParam[] = {{1, false}};
constexpr PointerParam kBitmapParam[] = {{0, false}};
constexpr PointerParam kCStringParam[] = {{1, false}};
constexpr PointerParam kCountedParam[] = {{0, false}};
constexpr PointerParam kDescriptorParam[] = {{2, true}};

// Slots of the operations named in the contract.
enum Slot : unsigned {
  // Text slots are recognised by range further down: 33 to 36 take a zero-terminated string and 37
  // to 40 a counted one, which covers 34 and 38 although they have no name here. A renumbering
  // must keep both ranges unbroken.
  open_display = 0, alloc_buffers = 2, get_extents = 6, set_scale = 10, place_cursor = 13, set_cursor_style = 14,
  wide_arc = 17, bold_line = 19, bold_line_rel = 20, pad = 21, pad_rel = 22, wide_line = 41, wide_line_rel = 42,
  dashed_line = 23, dashed_line_rel = 24, plot_points = 27, line = 28, line_rel = 29,
  blit_bitmap = 32, text_cstr = 33, stroke_text_cstr = 35, stroke_text_cstr_rel = 36, text = 37,
  stroke_text = 39, stroke_text_rel = 40, clear_rect = 43, fill_rect = 44, invert_rect = 45, save_region = 49,
  restore_region = 50, read_rows = 51,
};

constexpr uint32_t kSegmentBytes = 0x10000;
constexpr uint8_t kMaxStringCharacters = 255;

// A word past the end of the list reads as 0, so a short list never indexes outside the span.
uint16_t word(std::span<const uint16_t> words, unsigned i) { return i < words.size() ? words[i] : 0; }

// The segment comes first in push order: far(words, 3) takes its segment from word 3 and its
// offset from word 4.
hw::FarPtr far(std::span<const uint16_t> words, unsigned i) {
  return hw::FarPtr{word(words, i + 1), word(words, i)};
}

// The cast wraps the offset at 64 KB: byte 2 of a string at offset 0xFFFF is read from offset 1 of
// the same segment.
uint8_t byte_at(const machine::Memory& memory, hw::FarPtr p, uint32_t i) {
  return memory.read8(machine::linear(p.segment, static_cast<uint16_t>(p.offset + i)));
}

// Past 65536 bytes an access wraps onto bytes of the segment it has already covered, so the cap
// loses nothing.
uint32_t segment_capped(uint64_t length) { return static_cast<uint32_t>(std::min<uint64_t>(length, kSegmentBytes)); }

// A zero-terminated string as the conversion reads it: at most max_len + 1
// characters and at most 255, the terminator included in what is examined.
uint32_t cstring_extent(const machine::Memory& memory, hw::FarPtr p, uint16_t max_len) {
  const int16_t signed_len = static_cast<int16_t>(max_len);
  // A negative max_len is the implementation's to settle; it may examine at
  // most as much as any conversion does.
  const uint32_t limit =
      signed_len < 0 ? kMaxStringCharacters : std::min<uint32_t>(uint32_t(signed_len) + 1, kMaxStringCharacters);
  // With max_len 5 up to six bytes are examined: "abc" stops at its terminator and gives 4, six
  // non-zero bytes give 6.
  for (uint32_t i = 0; i < limit; ++i) {
    if (byte_at(memory, p, i) == 0) return i + 1;
  }
  return limit;
}

// A counted string: its length byte and that many characters; the escape
// test of stroke_text also reads the byte behind an empty string.
uint32_t counted_extent(const machine::Memory& memory, hw::FarPtr p, bool escape_test) {
  // A length byte of 3 gives 4 bytes. An empty string gives 1, or 2 with the escape test, so the
  // result is at most 256.
  const uint32_t n = byte_at(memory, p, 0);
  return 1 + n + (escape_test && n == 0 ? 1 : 0);
}

// The bitmap as drawn (rows of bytes_per_row) and, for the turned
// orientations, as stored (last_row + 1 rows of ceil((last_column + 1) / 8)).
uint32_t bitmap_extent(std::span<const uint16_t> words) {
  const uint64_t rows = word(words, 2), bytes_per_row = word(words, 3);
  // Words 6 and 7 are the last column and last row, widened before the 1 is added so that 0xFFFF
  // becomes 65536 and not 0. A last column of 9 and a last row of 3 make 10 by 4 pixels, stored as
  // 2 bytes a row, 8 bytes in all.
  const uint64_t width = uint64_t{word(words, 6)} + 1, height = uint64_t{word(words, 7)} + 1;
  // The orientation is not looked at: the larger of the two layouts covers either.
  return segment_capped(std::max(rows * bytes_per_row, (width + 7) / 8 * height));
}

// count pairs of words; pair 0 is read whatever the count.
uint32_t point_list_extent(std::span<const uint16_t> words) {
  // The count is signed: 0xFFFF is -1 and is sized as one pair, 4 bytes, while 3 gives 12 and
  // 32767 reaches the cap.
  const int16_t count = static_cast<int16_t>(word(words, 0));
  return segment_capped(4ull * std::max<int16_t>(count, 1));
}

}  // namespace

// The spans point at constant arrays of static lifetime, so a caller may keep them. The positions
// must agree with those far_accesses hands to far.
std::span<const PointerParam> pointer_params(unsigned slot) {
  switch (slot) {
    case open_display:
    case alloc_buffers:
      return kBufferParams;
    case get_extents:
      return kExtentParams;
    case plot_points:
      return kPointListParam;
    case blit_bitmap:
      return kBitmapParam;
    case read_rows:
      return kDescriptorParam;
    default:
      if (slot >= text_cstr && slot <= stroke_text_cstr_rel) return kCStringParam;
      if (slot >= text && slot <= stroke_text_rel) return kCountedParam;
      return {};
  }
}

bool is_pointer_word(unsigned slot, unsigned word_index) {
  for (const PointerParam& p : pointer_params(slot)) {
    if (word_index == p.word || word_index == p.word + 1u) return true;
  }
  return false;
}

std::vector<FarAccess> far_accesses(unsigned slot, std::span<const uint16_t> words,
                                    const machine::Memory& memory) {
  std::vector<FarAccess> out;
  switch (slot) {
    case open_display:
    case alloc_buffers:
      out.push_back({far(words, 0), 2, true, "scratch_seg word"});
      out.push_back({far(words, 3), 1, true, "status byte"});
      break;
    case get_extents:
      out.push_back({far(words, 0), 2, true, "max_x word"});
      out.push_back({far(words, 2), 2, true, "max_y word"});
      break;
    case plot_points:
      out.push_back({far(words, 1), point_list_extent(words), false, "point list"});
      break;
    case blit_bitmap:
      out.push_back({far(words, 0), bitmap_extent(words), false, "bitmap"});
      break;
    case read_rows:
      out.push_back({far(words, 2), 6, true, "read-back descriptor"});
      break;
    default:
      if (slot >= text_cstr && slot <= stroke_text_cstr_rel) {
        const hw::FarPtr p = far(words, 1);
        out.push_back({p, cstring_extent(memory, p, word(words, 0)), false, "zero-terminated string"});
      } else if (slot >= text && slot <= stroke_text_rel) {
        const hw::FarPtr p = far(words, 0);
        // Only the absolute stroke_text tests for the escape; for the relative form the byte
        // behind an empty string stays outside the access.
        out.push_back({p, counted_extent(memory, p, slot == stroke_text), false, "counted string"});
      }
      break;
  }
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> linear_ranges(const FarAccess& a) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (a.length == 0) return out;
  const uint32_t base = uint32_t{a.at.segment} << 4;
  // An access of 6 bytes at offset 0xFFFE has 2 bytes before the wrap, giving [base + 0xFFFE, base
  // + 0x10000) and then [base, base + 4).
  const uint32_t first = std::min<uint32_t>(a.length, kSegmentBytes - a.at.offset);
  out.emplace_back(base + a.at.offset, base + a.at.offset + first);
  if (first < a.length) out.emplace_back(base, base + (a.length - first));
  return out;
}

// The ranges are half-open and adjoin: the arrow's 32 bytes end at 0x180E8, where the region save
// area begins, so the range of open_display takes in the former and stops short of the latter.
PlaneRange offscreen_allowance(unsigned slot) {
  switch (slot) {
    case open_display:
      return {kOffscreenBegin, 0x180E8};  // rows 512-767 and the cursor save area are cleared
    case place_cursor:
    case set_cursor_style:
      return {0x180C8, 0x180E8};  // the arrow's save area
    case save_region:
    case restore_region:
      return {0x180E8, kPlaneEnd};  // the region save area
    default:
      return {0, 0};
  }
}

bool leaves_mode0_or(unsigned slot) {
  switch (slot) {
    case open_display:
    case place_cursor:
    case set_cursor_style:
    case clear_rect:
    case invert_rect:
    case save_region:
    case restore_region:
    case read_rows:
      return true;
    default:
      return false;
  }
}

BufferWrites buffer_writes(unsigned slot) {
  // Both sizes count from the start of the buffer, so the larger includes the first area.
  constexpr uint16_t kFirstArea = 0x2000, kWholeBuffer = 0x4000;
  switch (slot) {
    case open_display:
    case alloc_buffers:
    case set_scale:
      return {true, 0};
    case wide_arc:
    case pad:  // filled obrounds are bands
    case pad_rel:
    case wide_line:
    case wide_line_rel:
      return {false, kFirstArea};
    case blit_bitmap:
    case read_rows:
      return {false, kWholeBuffer};
    default:
      return {};
  }
}

bool writes_no_pixel(unsigned slot) { return slot == save_region || slot == read_rows; }

// The divisor decides in opposite ways for two groups: at 2 stroke text is held to the window and
// the blit is not, at 1 the reverse.
bool clips_to_window(unsigned slot, uint16_t scale) {
  switch (slot) {
    case wide_arc:
    case bold_line: case bold_line_rel:
    case dashed_line: case dashed_line_rel: case line: case line_rel:
    case plot_points:
    case clear_rect: case fill_rect: case invert_rect:
      return true;
    case stroke_text_cstr: case stroke_text_cstr_rel: case stroke_text: case stroke_text_rel:
      return scale != 1;
    case blit_bitmap:
      return scale == 1;
    default:
      return false;
  }
}

// Slot 1 is tested by its number, having no enumerator above.
bool may_call_bios(unsigned slot) { return slot == open_display || slot == 1; }
bool allocates(unsigned slot) { return slot == open_display || slot == alloc_buffers; }
bool returns_zero(unsigned slot) { return slot == open_display || slot == alloc_buffers; }

}  // namespace fuzz
