// The platform seam of the real image: each access is inline assembly, so that
// a window or port access costs one instruction.
//
// The far entry leaves GS = 0xA000 (the video window) and DS = ES = SS = CS;
// FS is free and is loaded for each far-memory access.
#pragma once

#include <stdint.h>

// Set by the linker script: the load image's size in paragraphs, private stack
// included. Only its address is meaningful.
extern "C" const char vgw_image_paragraphs[];

// The host's SP at the far entry (frame/entry.S): its near return into the
// slot's entry, the far return and then the call's argument words lie there.
extern "C" uint16_t vgw_host_stack;

namespace hw {

namespace realmode {

inline constexpr uint16_t kRomSegment = 0xC000;

}  // namespace realmode

// ---- I/O ports -----------------------------------------------------------

inline uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// Index in AL to the port, data in AH to the port + 1, in one 16-bit OUT: the
// data follows its index in the same bus cycle pair, so no recovery delay is
// needed between them.
inline void port_out_pair(uint16_t port, uint8_t index, uint8_t data) {
  const uint16_t value = static_cast<uint16_t>(index | (data << 8));
  asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port));
}

// ---- Video window at A000 and far memory --------------------------------
// Offsets address through BX, SI or DI with 16-bit addressing: the 16-bit
// value needs no widening, the instruction no address-size prefix, and the
// offset wraps within the segment as the processor's own 16-bit offsets do.

// Volatile: a read loads the latches, so none may be dropped or merged.
inline uint8_t window_read(uint16_t offset) {
  uint8_t value;
  asm volatile("movb %%gs:(%w1), %0" : "=q,q,q"(value) : "b,S,D"(offset));
  return value;
}

inline void window_write(uint16_t offset, uint8_t value) {
  asm volatile("movb %1, %%gs:(%w0)" : : "b,S,D"(offset), "q,q,q"(value));
}

// A read of the byte, whose value is not wanted, then a write of `value`
// there. The read is a compare with the value itself, so that it needs no
// register of its own.
inline void window_read_then_write(uint16_t offset, uint8_t value) {
  asm volatile(
      "cmpb %1, %%gs:(%w0)\n\t"
      "movb %1, %%gs:(%w0)"
      :
      : "b,S,D"(offset), "q,q,q"(value)
      : "cc");
}

// Runs of window bytes, with string instructions: ES is pointed at the window
// for the run and back at the driver's segment (DS) after it.

// Writes `value` to `count` bytes from `offset` on, without reading them.
inline void window_fill(uint16_t offset, uint16_t count, uint8_t value) {
  uint16_t segment;
  asm volatile(
      "movw %%gs, %w[s]\n\t"
      "movw %w[s], %%es\n\t"
      "rep stosb\n\t"
      "movw %%ds, %w[s]\n\t"
      "movw %w[s], %%es"
      : "+D"(offset), "+c"(count), [s] "=&r"(segment)
      : "a"(value));
}

// Reads each of `count` bytes from `offset` on and writes back the value read,
// byte after byte.
inline void window_write_back(uint16_t offset, uint16_t count) {
  uint16_t segment;
  uint16_t source = offset;
  asm volatile(
      "movw %%gs, %w[s]\n\t"
      "movw %w[s], %%es\n\t"
      "rep movsb %%gs:(%%si), %%es:(%%di)\n\t"
      "movw %%ds, %w[s]\n\t"
      "movw %w[s], %%es"
      : "+S"(source), "+D"(offset), "+c"(count), [s] "=&r"(segment));
}

// Copies `count` window bytes from `offset` on into a buffer of the
// driver's (in its segment, which ES holds), one read a byte in order.
inline void window_to_buffer(uint16_t offset, uint16_t count, uint8_t* buffer) {
  uint16_t to = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer));
  asm volatile("rep movsb %%gs:(%%si), %%es:(%%di)" : "+S"(offset), "+D"(to), "+c"(count) : : "memory");
}

// Writes `count` bytes of a buffer of the driver's to the window from
// `offset` on.
inline void buffer_to_window(const uint8_t* buffer, uint16_t offset, uint16_t count) {
  uint16_t segment;
  uint16_t from = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer));
  asm volatile(
      "movw %%gs, %w[s]\n\t"
      "movw %w[s], %%es\n\t"
      "rep movsb\n\t"
      "movw %%ds, %w[s]\n\t"
      "movw %w[s], %%es"
      : "+S"(from), "+D"(offset), "+c"(count), [s] "=&r"(segment)
      :
      : "memory");
}

// Far memory is host memory and the driver's DOS blocks, never one of the
// driver's own C++ objects, so the compiler need not reload those around these
// accesses. Each access is volatile to keep far reads and writes in program
// order.

inline uint8_t far_read8(FarPtr p) {
  uint8_t value;
  asm volatile(
      "movw %1, %%fs\n\t"
      "movb %%fs:(%w2), %0"
      : "=q,q,q"(value)
      : "rm,rm,rm"(p.segment), "b,S,D"(p.offset));
  return value;
}

inline void far_write8(FarPtr p, uint8_t value) {
  asm volatile(
      "movw %0, %%fs\n\t"
      "movb %2, %%fs:(%w1)"
      :
      : "rm,rm,rm"(p.segment), "b,S,D"(p.offset), "q,q,q"(value));
}

// A word is two byte accesses, so that the word at offset 0xFFFF wraps to
// offset 0 of the same segment (a single 16-bit access there would fault on
// a 386).
inline uint16_t far_read16(FarPtr p) {
  uint16_t value;
  asm volatile(
      "movw %1, %%fs\n\t"
      "movb %%fs:(%w2), %b0\n\t"
      "movb %%fs:1(%w2), %h0"
      : "=&Q,&Q,&Q"(value)
      : "rm,rm,rm"(p.segment), "b,S,D"(p.offset));
  return value;
}

inline void far_write16(FarPtr p, uint16_t value) {
  asm volatile(
      "movw %0, %%fs\n\t"
      "movb %b2, %%fs:(%w1)\n\t"
      "movb %h2, %%fs:1(%w1)"
      :
      : "rm,rm,rm"(p.segment), "b,S,D"(p.offset), "Q,Q,Q"(value));
}

// Writes the words `first` and `second` alternately, `pairs` times, from p on
// with a string store of a doubleword a pair; the run must not pass the
// segment's end.
inline void far_fill_pairs(FarPtr p, uint16_t pairs, uint16_t first, uint16_t second) {
  const uint32_t pair = uint32_t{first} | (uint32_t{second} << 16);
  uint16_t segment;
  asm volatile(
      "movw %w[seg], %%es\n\t"
      "rep stosl\n\t"
      "movw %%ds, %w[s]\n\t"
      "movw %w[s], %%es"
      : "+D"(p.offset), "+c"(pairs), [s] "=&r"(segment)
      : [seg] "r"(p.segment), "a"(pair)
      : "memory");
}

inline uint16_t rom_read16(uint16_t offset) {
  return far_read16(FarPtr{offset, realmode::kRomSegment});
}

inline uint8_t rom_read8(uint16_t offset) {
  return far_read8(FarPtr{offset, realmode::kRomSegment});
}

// ---- DOS, int 21h --------------------------------------------------------
// AX, BX, CX and DX are outputs or clobbers of every call: DOS returns its
// results there, and resident programs that hook int 21h do not all keep the
// others of the four. "memory": DOS reads strings and changes its arena.

inline DosResult dos_allocate(uint16_t paragraphs) {
  uint16_t ax = 0x4800;
  uint16_t bx = paragraphs;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "ecx", "edx", "memory");
  if (failed) return DosResult{0, ax, bx};
  return DosResult{ax, 0, 0};
}

inline uint16_t dos_free(uint16_t segment) {
  uint16_t ax = 0x4900;
  bool failed;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "=@ccc"(failed)
      : "r"(segment)
      : "ebx", "ecx", "edx", "memory");
  return failed ? ax : 0;
}

inline DosResult dos_resize(uint16_t segment, uint16_t paragraphs) {
  uint16_t ax = 0x4A00;
  uint16_t bx = paragraphs;
  bool failed;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "=@ccc"(failed)
      : "c"(segment)
      : "edx", "memory");
  if (failed) return DosResult{0, ax, bx};
  return DosResult{0, 0, 0};
}

// The string lies in the driver's segment, which is DS.
inline void dos_print(const char* dollar_terminated) {
  uint16_t ax = 0x0900;
  uint16_t dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dollar_terminated));
  asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "ebx", "ecx", "memory");
}

// ---- Video BIOS, int 10h -------------------------------------------------
// Some video BIOSes change BP, SI or DI as well: BP is saved around the call,
// SI and DI are clobbers, like every one of AX to DX that carries no value.

#define VGW_VIDEO_BIOS_CALL \
  "pushl %%ebp\n\t"         \
  "int $0x10\n\t"           \
  "popl %%ebp"

inline VideoMode bios_get_mode() {
  uint16_t ax = 0x0F00;
  uint16_t bx;
  asm volatile(VGW_VIDEO_BIOS_CALL : "+a"(ax), "=b"(bx) : : "ecx", "edx", "esi", "edi", "memory");
  return VideoMode{static_cast<uint8_t>(ax & 0xFF), static_cast<uint8_t>(bx >> 8)};
}

inline void bios_set_mode(uint8_t mode) {
  uint16_t ax = mode;
  asm volatile(VGW_VIDEO_BIOS_CALL : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "memory");
}

inline void bios_select_page(uint8_t page) {
  uint16_t ax = static_cast<uint16_t>(0x0500 | page);
  asm volatile(VGW_VIDEO_BIOS_CALL : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "memory");
}

inline void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  uint16_t ax = 0x0200;
  uint16_t bx = static_cast<uint16_t>(page << 8);
  uint16_t dx = static_cast<uint16_t>((row << 8) | column);
  asm volatile(VGW_VIDEO_BIOS_CALL
               : "+a"(ax), "+b"(bx), "+d"(dx)
               :
               : "ecx", "esi", "edi", "memory");
}

// A VESA function: AX, BX, CX, DX and ES:DI in, AX (004Fh when done) out.
// ES is the driver's segment around the call; SI carries the block's segment.
inline uint16_t bios_vbe(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, FarPtr es_di) {
  uint32_t a = ax, b = bx, c = cx, d = dx, di = es_di.offset, si = es_di.segment;
  asm volatile(
      "pushw %%es\n\t"
      "movw %%si, %%es\n\t" VGW_VIDEO_BIOS_CALL
      "\n\t"
      "popw %%es"
      : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+D"(di), "+S"(si)
      :
      : "memory");
  return static_cast<uint16_t>(a);
}

#undef VGW_VIDEO_BIOS_CALL

// The VESA window function, by a far call through its address: BX and DX
// in; it may change AX and DX.
inline void vbe_window_call(const FarPtr& function, uint16_t bx, uint16_t dx) {
  uint32_t d = dx;
  asm volatile("lcallw *%[fn]" : "+d"(d) : "b"(uint32_t{bx}), [fn] "m"(function) : "eax", "cc");
}

// ---- The host call's argument words -------------------------------------
// They stay on the host's stack, which FS addresses for the whole dispatch:
// the last word pushed lies 6 bytes above the host's SP. Each read is one
// instruction that also widens the word, and the range tells the compiler so.

// Word kIndex in push order (0 = pushed first) of a call of kWords words.
template <uint8_t kWords, uint8_t kIndex>
[[gnu::always_inline]] inline uint16_t call_word() {
  static_assert(kIndex < kWords);
  uint32_t value;
  asm("movzwl %%fs:%c1(%w2), %0"
      : "=r,r,r"(value)
      : "i,i,i"(6 + 2 * (kWords - 1 - kIndex)), "b,S,D"(vgw_host_stack));
  if (value > 0xFFFF) __builtin_unreachable();
  return static_cast<uint16_t>(value);
}

template <uint8_t kWords, uint8_t kIndex>
[[gnu::always_inline]] inline int16_t call_sword() {
  static_assert(kIndex < kWords);
  int32_t value;
  asm("movswl %%fs:%c1(%w2), %0"
      : "=r,r,r"(value)
      : "i,i,i"(6 + 2 * (kWords - 1 - kIndex)), "b,S,D"(vgw_host_stack));
  if (value < -0x8000 || value > 0x7FFF) __builtin_unreachable();
  return static_cast<int16_t>(value);
}

// The low byte of the word.
template <uint8_t kWords, uint8_t kIndex>
[[gnu::always_inline]] inline uint8_t call_byte() {
  static_assert(kIndex < kWords);
  uint32_t value;
  asm("movzbl %%fs:%c1(%w2), %0"
      : "=r,r,r"(value)
      : "i,i,i"(6 + 2 * (kWords - 1 - kIndex)), "b,S,D"(vgw_host_stack));
  if (value > 0xFF) __builtin_unreachable();
  return static_cast<uint8_t>(value);
}

// A far pointer of arguments kIndex (its segment) and kIndex + 1 (its
// offset), built in one register as a FarPtr lies in memory: the segment read
// and turned into the upper half, then the offset read into the lower. Two
// word reads, not one 32-bit read, so that a host stack that wraps at the end
// of its segment between the two words is read as the host pushed it.
template <uint8_t kWords, uint8_t kIndex>
[[gnu::always_inline]] inline FarPtr call_far() {
  static_assert(kIndex + 1 < kWords);
  uint32_t value;
  asm("movw %%fs:%c1(%w3), %w0\n\t"
      "shll $16, %0\n\t"
      "movw %%fs:%c2(%w3), %w0"
      : "=&r,&r,&r"(value)
      : "i,i,i"(6 + 2 * (kWords - 1 - kIndex)), "i,i,i"(6 + 2 * (kWords - 2 - kIndex)),
        "b,S,D"(vgw_host_stack));
  return FarPtr{static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16)};
}

// ---- The image itself ----------------------------------------------------

inline uint16_t code_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=rm"(segment));
  return segment;
}

inline uint16_t image_paragraphs() {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(vgw_image_paragraphs));
}

// ---- Bitmap text: a cell split over two byte columns ---------------------

// Eight rows of a cell from the bottom row at `offset` up, 128 bytes apart:
// row i's byte bits[i] shifted right by `shift` (1 to 7), ORed with carry[i],
// gets a latched write; the bits shifted out become carry[i]. All rows lie in
// the mapped bank.
inline void window_carry_cell(uint16_t offset, const uint8_t* bits, uint8_t shift, uint8_t* carry) {
  asm volatile(
      "movb $8, %%ch\n"
      "1:\n\t"
      "movb (%%si), %%ah\n\t"
      "xorb %%al, %%al\n\t"
      "shrw %%cl, %%ax\n\t"
      "orb (%%di), %%ah\n\t"
      "movb %%al, (%%di)\n\t"
      "cmpb %%ah, %%gs:(%%bx)\n\t"
      "movb %%ah, %%gs:(%%bx)\n\t"
      "incw %%si\n\t"
      "incw %%di\n\t"
      "addw $-128, %%bx\n\t"
      "decb %%ch\n\t"
      "jnz 1b"
      : "+b"(offset), "+S"(bits), "+D"(carry), "+c"(shift)
      :
      : "ax", "cc", "memory");
}

// ---- The runs of an x-major edge in a table of spans ---------------------
// The table at segment:0 holds a (min, max) word pair for each row, min > max
// while no point reached it. The walk starts at column x on the row whose
// pair is at `entry` and takes `steps` steps right: at each, a term above 0
// ends the row's run (the term takes `turn` and the walk moves to the pair
// `entry_step` bytes on), else the term takes `straight`. Each run widens its
// row's pair to take it in. Every pair the walk reaches must lie in the
// segment, below offset 0xFFFE.
inline void far_x_runs(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                       int16_t straight, int16_t turn, int16_t entry_step) {
  int16_t start = x;
  asm volatile(
      "movw %w[seg], %%fs\n\t"
      "jcxz 2f\n"
      "0:\n\t"
      "testw %%dx, %%dx\n\t"
      "jg 2f\n\t"
      "addw %%ax, %%dx\n\t"
      "incw %%si\n\t"
      "decw %%cx\n\t"
      "jnz 0b\n"
      "2:\n\t"
      "pushw %%ax\n\t"
      "movw %%fs:(%%bx), %%ax\n\t"
      "cmpw %%fs:2(%%bx), %%ax\n\t"
      "jg 4f\n\t"
      "cmpw %%ax, %%di\n\t"
      "jge 3f\n\t"
      "movw %%di, %%fs:(%%bx)\n"
      "3:\n\t"
      "cmpw %%fs:2(%%bx), %%si\n\t"
      "jle 5f\n\t"
      "movw %%si, %%fs:2(%%bx)\n\t"
      "jmp 5f\n"
      "4:\n\t"
      "movw %%di, %%fs:(%%bx)\n\t"
      "movw %%si, %%fs:2(%%bx)\n"
      "5:\n\t"
      "popw %%ax\n\t"
      "jcxz 9f\n\t"
      "addw %[entry_step], %%bx\n\t"
      "addw %[turn], %%dx\n\t"
      "incw %%si\n\t"
      "movw %%si, %%di\n\t"
      "decw %%cx\n\t"
      "jnz 0b\n\t"
      "jmp 2b\n"
      "9:"
      : "+b"(entry), "+S"(x), "+D"(start), "+c"(steps), "+d"(term), "+a"(straight)
      : [seg] "rm"(segment), [turn] "g"(turn), [entry_step] "g"(entry_step)
      : "cc", "memory");
}

}  // namespace hw

// ---- The points of a y-major edge in a table of spans ---------------------
// The table as for far_x_runs. The walk starts at column x on the row whose
// pair is at `entry` and takes `steps` steps down, a pair (4 bytes) a row:
// at each, a term above 0 moves x by `step` (the term takes `turn`), else the
// term takes `straight`. Each point widens its row's pair to take it in.
namespace hw {

inline void far_y_points(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
                         int16_t straight, int16_t turn, int16_t step) {
  asm volatile(
      "movw %w[seg], %%fs\n"
      "1:\n\t"
      "movw %%fs:(%%bx), %%ax\n\t"
      "cmpw %%fs:2(%%bx), %%ax\n\t"
      "jg 4f\n\t"
      "cmpw %%ax, %%si\n\t"
      "jge 3f\n\t"
      "movw %%si, %%fs:(%%bx)\n\t"
      "jmp 5f\n"
      "3:\n\t"
      "cmpw %%fs:2(%%bx), %%si\n\t"
      "jle 5f\n\t"
      "movw %%si, %%fs:2(%%bx)\n\t"
      "jmp 5f\n"
      "4:\n\t"
      "movw %%si, %%fs:(%%bx)\n\t"
      "movw %%si, %%fs:2(%%bx)\n"
      "5:\n\t"
      "jcxz 9f\n\t"
      "addw $4, %%bx\n\t"
      "decw %%cx\n\t"
      "testw %%dx, %%dx\n\t"
      "jg 6f\n\t"
      "addw %[straight], %%dx\n\t"
      "jmp 1b\n"
      "6:\n\t"
      "addw %[turn], %%dx\n\t"
      "addw %[step], %%si\n\t"
      "jmp 1b\n"
      "9:"
      : "+b"(entry), "+S"(x), "+c"(steps), "+d"(term)
      : [seg] "rm"(segment), [straight] "g"(straight), [turn] "g"(turn), [step] "g"(step)
      : "eax", "cc", "memory");
}

}  // namespace hw

// ---- Line walks (platform/realmode/line_walk.S) ---------------------------

extern "C" void vgw_line_draw(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool dashed,
                              uint8_t bank);

namespace hw {

inline void line_draw(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool dashed, uint8_t bank) {
  vgw_line_draw(x1, y1, x2, y2, dashed, bank);
}

}  // namespace hw

// ---- Span rows (platform/realmode/span_rows.S) ----------------------------

extern "C" uint16_t vgw_span_rows(uint16_t row, uint16_t rows, const hw::SpanShape* shape);
extern "C" void vgw_column_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask, uint8_t bank);

namespace hw {

inline uint16_t span_rows(uint16_t row, uint16_t rows, const SpanShape& shape) {
  return vgw_span_rows(row, rows, &shape);
}
inline void column_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask, uint8_t bank) {
  vgw_column_run(x, y1, y2, mask, bank);
}

}  // namespace hw

// ---- Window reads into far memory (platform/realmode/window_reads.S) -----

extern "C" uint16_t vgw_window_to_far_inverted(uint16_t offset, uint16_t to_offset, uint16_t to_segment,
                                               uint16_t count);

namespace hw {

inline uint16_t window_to_far_inverted(uint16_t offset, FarPtr to, uint16_t count) {
  return vgw_window_to_far_inverted(offset, to.offset, to.segment, count);
}

}  // namespace hw

// ---- Bitmap rows (platform/realmode/bitmap_rows.S) ------------------------

extern "C" void vgw_bitmap_rows(uint16_t offset, uint16_t from, uint16_t segment, uint16_t stride,
                                uint16_t rows, uint16_t bytes, uint8_t shift, bool map_bank_1);

namespace hw {

inline void bitmap_rows(uint16_t offset, FarPtr from, uint16_t stride, uint16_t rows, uint16_t bytes,
                        uint8_t shift, bool map_bank_1) {
  vgw_bitmap_rows(offset, from.offset, from.segment, stride, rows, bytes, shift, map_bank_1);
}

}  // namespace hw

// ---- The rows of a span table painted (platform/realmode/table_rows.S) ----

namespace hw {

// The arguments of window_table_rows, read by the assembly by offset.
struct TableRowsArgs {
  uint16_t segment, entry, count, offset;  // 0, 2, 4, 6
  int16_t shift;                           // 8
  uint8_t op, ready;                       // 10, 11
};
static_assert(sizeof(TableRowsArgs) == 12);

}  // namespace hw

extern "C" uint16_t vgw_table_rows(const hw::TableRowsArgs* args);

namespace hw {

// `count` rows from the table at segment:entry ((min, max) word pairs, 4
// bytes a row) onto the window rows from `offset` on, 128 bytes apart: a row
// whose min > max, or whose span moved by `shift` lies right of column 1023
// or left of column 0, is skipped; the others are cut to columns 0 to 1023
// and written as a filled shape's row is. With `ready` 0 the walk stops
// before the first row it would write. Returns the rows passed.
inline uint16_t window_table_rows(uint16_t segment, uint16_t entry, uint16_t count, uint16_t offset,
                                  int16_t shift, uint8_t op, uint8_t ready) {
  const TableRowsArgs args{segment, entry, count, offset, shift, op, ready};
  return vgw_table_rows(&args);
}

}  // namespace hw

// ---- A circle's points in a table of spans (platform/realmode/circle_rows.S) ----

extern "C" void vgw_circle_rows(const hw::CircleRowsArgs* args);

namespace hw {

inline void far_circle_rows(const CircleRowsArgs& args) { vgw_circle_rows(&args); }

}  // namespace hw

// ---- An arc's table rows painted (platform/realmode/arc_rows.S) -------------

extern "C" uint16_t vgw_arc_rows(const hw::ArcRowsArgs* args);

namespace hw {

inline bool arc_rows(const ArcRowsArgs& args) { return vgw_arc_rows(&args) != 0; }

}  // namespace hw

// ---- The rows of a filled circle (platform/realmode/disc_rows.S) ----------

extern "C" void vgw_disc_rows(hw::DiscRows* d);

namespace hw {

inline void disc_rows(DiscRows& d) { vgw_disc_rows(&d); }

}  // namespace hw

// ---- Stroke walks (platform/realmode/stroke_walk.S) -----------------------

#include <stddef.h>

static_assert(offsetof(hw::StrokePen, index) == 8 && offsetof(hw::StrokePen, chars) == 12 &&
              offsetof(hw::StrokePen, x) == 16 && offsetof(hw::StrokePen, segment) == 20 &&
              offsetof(hw::StrokePen, shift) == 28 && offsetof(hw::StrokePen, count) == 31 &&
              sizeof(hw::StrokePen) == 32);

extern "C" hw::StrokePen vgw_stroke_pen;
extern "C" void vgw_stroke_walk();

namespace hw {

inline StrokePen& stroke_pen() { return vgw_stroke_pen; }
inline void stroke_walk() { vgw_stroke_walk(); }

}  // namespace hw

// ---- Turned bitmaps (platform/realmode/turned_bits.S) -----------------------

extern "C" bool vgw_turned_copy(hw::FarPtr* bitmap, const hw::FarPtr* areas, uint16_t rows,
                                uint16_t bytes, uint16_t last_column, uint16_t last_row,
                                uint8_t orientation);

namespace hw {

inline bool turned_copy(FarPtr& bitmap, const FarPtr* areas, uint16_t rows, uint16_t bytes,
                        uint16_t last_column, uint16_t last_row, uint8_t orientation) {
  return vgw_turned_copy(&bitmap, areas, rows, bytes, last_column, last_row, orientation);
}

}  // namespace hw

// ---- The VESA mode (platform/realmode/vesa_mode.S) ----------------------------

extern "C" bool vgw_vesa_mode_set(uint16_t scratch, hw::VesaWindows* out);

namespace hw {

inline bool vesa_mode_set(uint16_t scratch, VesaWindows& out) { return vgw_vesa_mode_set(scratch, &out); }

}  // namespace hw

// ---- DOS memory blocks (platform/realmode/dos_blocks.S) -----------------------

extern "C" uint16_t vgw_allocate_high(uint16_t n, uint16_t* error);

namespace hw {

inline uint16_t allocate_high(uint16_t n, uint16_t& error) { return vgw_allocate_high(n, &error); }

}  // namespace hw

// ---- The ScaleTable's fill (platform/realmode/table_runs.S) -------------------

extern "C" void vgw_far_word_runs(uint16_t segment, uint16_t count, uint16_t run);

namespace hw {

inline void far_word_runs(uint16_t segment, uint16_t count, uint16_t run) {
  vgw_far_word_runs(segment, count, run);
}

}  // namespace hw

// ---- Code addresses ---------------------------------------------------------
// The image is one 64 KB segment: a code address is a 16-bit offset, and a
// table of them takes a word an entry.
#define VGW_NEAR_CODE_WORDS 1

// ---- A row's span (platform/realmode/span_shape.S) ----------------------------

extern "C" void vgw_span_shape(hw::SpanShape* out, int16_t left, int16_t right, uint8_t function);

namespace hw {

inline void span_shape(SpanShape& out, int16_t left, int16_t right, uint8_t function) {
  vgw_span_shape(&out, left, right, function);
}

}  // namespace hw

// ---- A run of dots (platform/realmode/dot_runs.S) -----------------------------

extern "C" void vgw_keep_on_screen(int16_t* start, uint16_t* count, uint16_t step, uint16_t limit);

namespace hw {

inline void keep_on_screen(int16_t& start, uint16_t& count, uint16_t step, uint16_t limit) {
  vgw_keep_on_screen(&start, &count, step, limit);
}

}  // namespace hw

// ---- A 45-degree band's rows painted (platform/realmode/band_rows.S) ----

static_assert(__builtin_offsetof(hw::BandRows, row) == 64 && __builtin_offsetof(hw::BandRows, offset) == 82 &&
              __builtin_offsetof(hw::BandRows, hi_edge) == 86);

extern "C" uint16_t vgw_band_rows(hw::BandRows* g, uint16_t count, uint8_t ready);

namespace hw {

inline uint16_t band_rows(BandRows& g, uint16_t count, uint8_t ready) { return vgw_band_rows(&g, count, ready); }

}  // namespace hw

// ---- A 45-degree band's lines gathered (platform/realmode/band_gather.S) ----

static_assert(__builtin_offsetof(hw::BandGather, index) == 90 && __builtin_offsetof(hw::BandGather, cur) == 118 &&
              __builtin_offsetof(hw::BandGather, centre_bank) == 136);

extern "C" uint8_t vgw_band_gather(hw::BandGather* g);

namespace hw {

inline uint8_t band_gather(BandGather& g) { return vgw_band_gather(&g); }

}  // namespace hw
