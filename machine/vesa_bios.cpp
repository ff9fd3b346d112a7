// The VESA BIOS of the model's VESA card (VBE 1.2): the information block, the
// mode block of 1024 x 768 16-colour planar mode 0x104, the mode set, the
// current mode and the window control, and the window function that a far
// call reaches in the video ROM. AdapterConfig::flaw makes one answer wrong.
#include <cstring>

#include "machine/bios.hpp"
#include "machine/memory.hpp"
#include "machine/vga.hpp"

namespace machine {

namespace {

constexpr uint16_t kVbeDone = 0x004F;    // AL 4Fh: supported; AH 0: successful
constexpr uint16_t kVbeFailed = 0x014F;  // AH 1: failed
constexpr uint16_t kMode104 = 0x104;
constexpr uint16_t kKeepMemory = 0x8000;
constexpr const char* kOemName = "vgw1024 model VESA BIOS";
constexpr uint8_t kInfoBlockBytes = 0xFF;  // 256 bytes, the VBE 1.2 size (less one, as a count)

// Mode attributes: supported, extended information, colour, graphics; no BIOS
// text output in this mode (as DOSBox's S3 BIOS reports it).
constexpr uint16_t kModeAttributes = 0x001B;
// Window attributes: exists, readable, writable.
constexpr uint8_t kWindowExists = 0x01, kWindowReadable = 0x02, kWindowWritable = 0x04;

}  // namespace

void Bios::install_vesa_rom() {
  const uint32_t rom = linear(kRomSegment, 0);
  // No extended-register port and no ATI signature; the name, the mode list
  // and the window function's stub.
  for (uint16_t i = 0; kOemName[i] != 0; ++i) {
    memory_.write8(rom + kOemNameOffset + i, static_cast<uint8_t>(kOemName[i]));
  }
  const bool lists_104 = adapter_.flaw != VesaFlaw::no_mode_104;
  const uint16_t modes[] = {0x0102, lists_104 ? kMode104 : uint16_t{0x0106}, 0xFFFF};
  for (uint16_t i = 0; i < 3; ++i) memory_.write16(rom + kModeListOffset + 2 * i, modes[i]);
  memory_.write8(rom + kWindowFunctionOffset, 0xCD);  // INT kWindowTrap
  memory_.write8(rom + kWindowFunctionOffset + 1, kWindowTrap);
  memory_.write8(rom + kWindowFunctionOffset + 2, 0xCB);  // RETF
  // A window granularity of 0 places every window at 0; in the model's VGA
  // it stands for 64 KB, since nothing draws through it.
  const uint32_t gran = adapter_.granularity_kb ? adapter_.granularity_kb * 1024u : 0x10000u;
  vga_.make_vesa(gran, 0, adapter_.windows == 2 ? 1 : 0);
}

bool Bios::is_window_function(uint16_t segment, uint16_t offset) const {
  return adapter_.vesa() && adapter_.flaw != VesaFlaw::no_window_function &&
         linear(segment, offset) == linear(kRomSegment, kWindowFunctionOffset);
}

void Bios::write_info_block(uint16_t es, uint16_t di) {
  uint8_t b[kInfoBlockBytes + 1] = {};
  std::memcpy(b, adapter_.flaw == VesaFlaw::bad_signature ? "VEGA" : "VESA", 4);
  const uint16_t version = adapter_.flaw == VesaFlaw::old_version ? 0x0101 : 0x0102;
  const auto word = [&](int at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  word(0x04, version);
  word(0x06, kOemNameOffset), word(0x08, kRomSegment);
  word(0x0E, kModeListOffset), word(0x10, kRomSegment);
  word(0x12, 8);  // 512 KB in 64 KB blocks
  for (uint16_t i = 0; i <= kInfoBlockBytes; ++i) {
    memory_.write8(linear(es, static_cast<uint16_t>(di + i)), b[i]);
  }
}

bool Bios::write_mode_block(uint16_t mode, uint16_t es, uint16_t di) {
  if ((mode & 0x1FF) != kMode104 || adapter_.flaw == VesaFlaw::mode_info_fails) return false;
  uint8_t b[256] = {};
  const auto word = [&](int at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const VesaFlaw flaw = adapter_.flaw;
  word(0x00, flaw == VesaFlaw::mode_unsupported ? kModeAttributes & ~1 : kModeAttributes);
  uint8_t a = kWindowExists | kWindowReadable | kWindowWritable, bw = 0;
  if (adapter_.windows == 2) a = kWindowExists | kWindowReadable, bw = kWindowExists | kWindowWritable;
  if (flaw == VesaFlaw::no_readable_window) a = kWindowExists | kWindowWritable, bw = 0;
  if (flaw == VesaFlaw::no_writable_window) a = kWindowExists | kWindowReadable, bw = 0;
  b[0x02] = a;
  b[0x03] = bw;
  word(0x04, adapter_.granularity_kb);
  word(0x06, 64);
  const uint16_t segment = flaw == VesaFlaw::window_elsewhere ? 0xB000 : machine::kWindowSegment;
  word(0x08, segment);
  word(0x0A, bw ? segment : 0);
  if (flaw != VesaFlaw::no_window_function) word(0x0C, kWindowFunctionOffset), word(0x0E, kRomSegment);
  word(0x10, flaw == VesaFlaw::wrong_geometry ? 160 : 128);
  word(0x12, 1024);
  word(0x14, 768);
  b[0x16] = 8;   // character cell
  b[0x17] = 16;
  b[0x18] = 4;   // planes
  b[0x19] = 4;   // bits a pixel
  b[0x1A] = 1;   // banks
  b[0x1B] = 3;   // memory model: planar
  b[0x1C] = 0;   // bank size
  b[0x1D] = 0;   // image pages less one
  b[0x1E] = 1;   // reserved
  for (uint16_t i = 0; i < 256; ++i) memory_.write8(linear(es, static_cast<uint16_t>(di + i)), b[i]);
  return true;
}

bool Bios::set_vbe_mode(uint16_t bx) {
  const uint16_t mode = bx & 0x3FFF;
  if (mode < 0x100) {
    set_mode(static_cast<uint8_t>(mode | ((bx & kKeepMemory) ? 0x80 : 0)));
    return true;
  }
  if (mode != kMode104 || adapter_.flaw == VesaFlaw::set_mode_fails) return false;
  vbe_mode_ = kMode104;
  mode_ = static_cast<uint8_t>(kMode104);
  page_ = 0;
  for (Cursor& c : cursors_) c = Cursor{};
  vga_.set_mode_104((bx & kKeepMemory) == 0);
  return true;
}

bool Bios::move_window(uint8_t window, uint16_t position) {
  if (window > 1 || (window == 1 && adapter_.windows != 2)) return false;
  vga_.set_window_position(window, position);
  return true;
}

VbeRegisters Bios::vbe(const VbeRegisters& in) {
  const uint8_t sub = static_cast<uint8_t>(in.ax);
  log_.push_back(BiosCall{0x4F, sub, static_cast<uint8_t>(in.bx >> 8), static_cast<uint8_t>(in.dx >> 8),
                          static_cast<uint8_t>(in.dx), in.bx, in.cx});
  VbeRegisters out = in;
  if (!adapter_.vesa() || adapter_.flaw == VesaFlaw::no_vbe) return out;
  out.ax = kVbeFailed;
  switch (sub) {
    case 0x00:
      write_info_block(in.es, in.di);
      out.ax = kVbeDone;
      break;
    case 0x01:
      if (write_mode_block(in.cx, in.es, in.di)) out.ax = kVbeDone;
      break;
    case 0x02:
      if (set_vbe_mode(in.bx)) out.ax = kVbeDone;
      break;
    case 0x03:
      out.bx = vbe_mode_;
      out.ax = kVbeDone;
      break;
    case 0x05: {
      const uint8_t window = static_cast<uint8_t>(in.bx);
      if ((in.bx >> 8) == 0) {
        if (move_window(window, in.dx)) out.ax = kVbeDone;
      } else if ((in.bx >> 8) == 1 && window <= 1) {
        out.dx = vga_.window_position(window);
        out.ax = kVbeDone;
      }
      break;
    }
    default:
      break;
  }
  return out;
}

VbeRegisters Bios::window_function(uint16_t bx, uint16_t dx) {
  VbeRegisters out;
  out.bx = bx;
  // What the function leaves in AX and DX is no result: values a caller
  // relying on either would notice.
  out.ax = 0xA5A5;
  out.dx = 0x5A5A;
  if ((bx >> 8) == 0) {
    move_window(static_cast<uint8_t>(bx), dx);
  } else if ((bx >> 8) == 1) {
    out.dx = vga_.window_position(bx & 1);
  }
  return out;
}

}  // namespace machine
