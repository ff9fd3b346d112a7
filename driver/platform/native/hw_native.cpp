/*
 * Carries the driver's hardware calls to a modelled machine: ports and window bytes go to its VGA,
 * interrupts to its DOS and BIOS models, far and ROM accesses to its memory. Every call reaches
 * the model through `native::platform.machine`, which must be set first. Far words and pair fills
 * are built from the far byte accesses, so each byte passes the guard; ROM reads go straight to
 * memory.
 */
#include <string>

#include "machine/machine.hpp"
#include "platform/hw.hpp"

uint16_t vgw_arg_words[hw::native::kArgWords] = {};

namespace hw {

namespace native {
Platform platform;
}  // namespace native

namespace {

// Looks the pointer up on each call, with no null check, so a machine put in its place serves from
// the next call on.
machine::Machine& m() { return *native::platform.machine; }

uint32_t address(FarPtr p) { return machine::linear(p.segment, p.offset); }

// A word access at offset 0xFFFF wraps within the segment, as on the processor.
FarPtr next(FarPtr p) { return FarPtr{static_cast<uint16_t>(p.offset + 1), p.segment}; }

// Carry marks failure: AX is then the error code and BX is passed on, which for allocate and
// resize is DOS's largest available size in paragraphs.
DosResult from_reply(const machine::DosReply& r) {
  if (r.carry) return DosResult{0, r.ax, r.bx};
  return DosResult{r.ax, 0, 0};
}

}  // namespace

uint8_t port_in(uint16_t port) { return m().vga.port_in(port); }
void port_out(uint16_t port, uint8_t value) { m().vga.port_out(port, value); }
void port_out_pair(uint16_t port, uint8_t index, uint8_t data) {
  // The low byte is for `port`, the high one for the port after it: index 2 with data 0x0F goes
  // out as 0x0F02.
  m().vga.port_out16(port, static_cast<uint16_t>(index | (data << 8)));
}
uint8_t window_read(uint16_t offset) { return m().vga.read_window(offset); }
void window_write(uint16_t offset, uint8_t value) { m().vga.write_window(offset, value); }

uint8_t far_read8(FarPtr p) {
  m().guard.check_read(address(p), 1);
  return m().memory.read8(address(p));
}
void far_write8(FarPtr p, uint8_t value) {
  m().guard.check_write(address(p), 1);
  m().memory.write8(address(p), value);
}
uint16_t far_read16(FarPtr p) {
  return static_cast<uint16_t>(far_read8(p) | (far_read8(next(p)) << 8));
}
void far_write16(FarPtr p, uint16_t value) {
  far_write8(p, static_cast<uint8_t>(value));
  far_write8(next(p), static_cast<uint8_t>(value >> 8));
}
// Four bytes a pair, so 3 pairs fill 12 bytes; 0 pairs write nothing.
void far_fill_pairs(FarPtr p, uint16_t pairs, uint16_t first, uint16_t second) {
  for (; pairs != 0; --pairs) {
    far_write16(p, first);
    p.offset = static_cast<uint16_t>(p.offset + 2);
    far_write16(p, second);
    p.offset = static_cast<uint16_t>(p.offset + 2);
  }
}

DosResult dos_allocate(uint16_t paragraphs) { return from_reply(m().dos.allocate(paragraphs)); }
uint16_t dos_free(uint16_t segment) {
  const machine::DosReply r = m().dos.free(segment);
  // AX counts only as an error code here, so success is reported as 0 whatever it holds.
  return r.carry ? r.ax : 0;
}
DosResult dos_resize(uint16_t segment, uint16_t paragraphs) {
  return from_reply(m().dos.resize(segment, paragraphs));
}
void dos_print(const char* text) {
  std::string s;
  // Only '$' ends the text, and it is not printed; a zero byte does not stop the loop.
  for (const char* c = text; *c != '$'; ++c) s.push_back(*c);
  m().dos.print(s);
}

VideoMode bios_get_mode() {
  const machine::BiosModeReply r = m().bios.get_mode();
  return VideoMode{r.mode, r.page};
}
void bios_set_mode(uint8_t mode) { m().bios.set_mode(mode); }
void bios_select_page(uint8_t page) { m().bios.select_page(page); }
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  m().bios.set_cursor(page, row, column);
}
uint16_t rom_read16(uint16_t offset) {
  return m().memory.read16(machine::linear(machine::kRomSegment, offset));
}
uint8_t rom_read8(uint16_t offset) {
  return m().memory.read8(machine::linear(machine::kRomSegment, offset));
}

uint16_t bios_vbe(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, FarPtr es_di) {
  machine::VbeRegisters in;
  in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx, in.es = es_di.segment, in.di = es_di.offset;
  // Only AX comes back; changes to the other registers are dropped.
  return m().bios.vbe(in).ax;
}

// The native build cannot run code at a far address: only the model BIOS's
// own window function can be called, and a call anywhere else is recorded.
void vbe_window_call(const FarPtr& function, uint16_t bx, uint16_t dx) {
  if (!m().bios.is_window_function(function.segment, function.offset)) {
    m().guard.record(address(function), 1, "far call to where no window function lies");
    return;
  }
  m().bios.window_function(bx, dx);
}

}  // namespace hw
