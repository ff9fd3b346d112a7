// DOS, BIOS, far memory and port access for VGWHOST, as inline assembly.
// VGWHOST's own data is in its one segment (DS = ES = SS), so a near pointer's
// low 16 bits are its offset there.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

struct Far {
  uint16_t offset;
  uint16_t segment;
};

inline uint16_t near_offset(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// ---- Far memory ------------------------------------------------------------

inline uint8_t peek8(uint16_t segment, uint16_t offset) {
  uint8_t v;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%w2), %0"
               : "=q"(v)
               : "r"(segment), "b"(offset)
               : "memory");
  return v;
}

inline void poke8(uint16_t segment, uint16_t offset, uint8_t v) {
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%w1)"
               :
               : "r"(segment), "b"(offset), "q"(v)
               : "memory");
}

// Two byte accesses: the word at offset 0xFFFF wraps to offset 0.
inline uint16_t peek16(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(peek8(segment, offset) |
                               (peek8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

inline void poke16(uint16_t segment, uint16_t offset, uint16_t v) {
  poke8(segment, offset, static_cast<uint8_t>(v));
  poke8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
}

// ---- Ports -----------------------------------------------------------------

inline uint8_t port_in(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

inline void port_out(uint16_t port, uint8_t v) {
  asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}

// ---- DOS, int 21h ----------------------------------------------------------
// Each call names as clobbers the registers among AX to DX it does not use
// for a value, and "memory": DOS reads and writes our buffers.

struct Reply {
  bool failed;
  uint16_t ax;  // the value, or DOS's error code
  uint16_t bx;
};

inline Reply int21(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "memory");
  return Reply{failed, ax, bx};
}

// The same with DS = `ds` for the call (for buffers outside our segment).
inline Reply int21_ds(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t ds) {
  bool failed;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w5, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed)
      : "rm"(ds)
      : "memory");
  return Reply{failed, ax, bx};
}

// The same with ES = `es` for the call (memory-block functions).
inline Reply int21_es(uint16_t ax, uint16_t bx, uint16_t es) {
  bool failed;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "=@ccc"(failed)
      : "r"(es)
      : "ecx", "edx", "memory");
  return Reply{failed, ax, bx};
}

inline Reply open_file(const char* path, uint8_t mode) {
  return int21(0x3D00 | mode, 0, 0, near_offset(path));
}
inline Reply create_file(const char* path) {
  return int21(0x3C00, 0, 0, near_offset(path));
}
inline void close_file(uint16_t handle) {
  int21(0x3E00, handle, 0, 0);
}
inline Reply read_file(uint16_t handle, void* buf, uint16_t n) {
  return int21(0x3F00, handle, n, near_offset(buf));
}
inline Reply read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t n) {
  return int21_ds(0x3F00, handle, n, offset, segment);
}
inline Reply write_file(uint16_t handle, const void* buf, uint16_t n) {
  return int21(0x4000, handle, n, near_offset(buf));
}
inline Reply write_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t n) {
  return int21_ds(0x4000, handle, n, offset, segment);
}

// 42h: moves the file pointer; returns the new position, or -1 on failure.
inline int32_t seek(uint16_t handle, uint8_t whence, uint32_t position) {
  uint16_t ax = static_cast<uint16_t>(0x4200 | whence), bx = handle;
  uint16_t cx = static_cast<uint16_t>(position >> 16), dx = static_cast<uint16_t>(position);
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "memory");
  if (failed) return -1;
  return static_cast<int32_t>((static_cast<uint32_t>(dx) << 16) | ax);
}

inline Reply allocate(uint16_t paragraphs) {
  return int21(0x4800, paragraphs, 0, 0);
}
inline Reply free_block(uint16_t segment) {
  return int21_es(0x4900, 0, segment);
}
inline Reply resize(uint16_t segment, uint16_t paragraphs) {
  return int21_es(0x4A00, paragraphs, segment);
}

// The largest block DOS can grant: a request it must refuse reports it.
inline uint16_t largest_free() {
  const Reply r = allocate(0xFFFF);
  if (!r.failed) {  // no DOS grants a megabyte, but give it back if one did
    free_block(r.ax);
    return 0xFFFF;
  }
  return r.bx;
}

// 52h: the segment of the first memory-control block, the word before the
// list of lists.
inline uint16_t first_mcb() {
  uint16_t segment, offset;
  asm volatile(
      "pushw %%es\n\t"
      "movb $0x52, %%ah\n\t"
      "int $0x21\n\t"
      "movw %%es, %0\n\t"
      "popw %%es"
      : "=r"(segment), "=b"(offset)
      :
      : "eax", "ecx", "edx", "memory");
  return peek16(segment, static_cast<uint16_t>(offset - 2));
}

// 35h and 25h: read and set an interrupt vector.
inline uint32_t get_vector(uint8_t n) {
  uint16_t segment, offset;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %0\n\t"
      "popw %%es"
      : "=r"(segment), "=b"(offset)
      : "a"(static_cast<uint16_t>(0x3500 | n))
      : "ecx", "edx", "memory");
  return (static_cast<uint32_t>(segment) << 16) | offset;
}

inline void set_vector(uint8_t n, uint32_t target) {
  int21_ds(static_cast<uint16_t>(0x2500 | n), 0, 0, static_cast<uint16_t>(target),
           static_cast<uint16_t>(target >> 16));
}

// ---- BIOS ------------------------------------------------------------------

// Video BIOS call; BP is saved around it, SI and DI are clobbers.
inline uint16_t int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t di) {
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+D"(di)
      :
      : "edx", "esi", "memory");
  return ax;
}

// Video BIOS call with BX and DX in; returns DX.
inline uint16_t int10_dx(uint16_t ax, uint16_t bx, uint16_t dx) {
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+d"(dx)
      :
      : "ecx", "esi", "edi", "memory");
  return dx;
}

inline void set_video_mode(uint8_t mode) {
  int10(mode, 0, 0, 0);
}

// Keyboard: waits for a key.
inline void wait_key() {
  uint16_t ax = 0;
  asm volatile("int $0x16" : "+a"(ax) : : "ebx", "ecx", "edx", "memory");
}

}  // namespace dos
