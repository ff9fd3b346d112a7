// The video BIOS services the driver uses (INT 10h functions 0Fh, 00h, 05h,
// 02h) and the video ROM at C000: on the ATI card the vendor extended-register
// port and ATI's signature; on a VESA card the VESA BIOS (functions 4F00h to
// 4F05h, vesa_bios.cpp) and its far-callable window function.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/adapter_config.hpp"

namespace machine {

class Memory;
class Vga;

struct BiosCall {
  uint8_t function;  // AH: 0x0F, 0x00, 0x05, 0x02; 0x4F for the VESA functions
  uint8_t al = 0;    // mode (00h), page (05h), VESA subfunction (4Fh)
  uint8_t bh = 0;    // page (02h)
  uint8_t dh = 0;    // row (02h)
  uint8_t dl = 0;    // column (02h)
  uint16_t bx = 0;   // VESA: mode (4F02h), window (4F05h)
  uint16_t cx = 0;   // VESA: mode (4F01h)
};

// The registers a VESA function takes and gives back.
struct VbeRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0, di = 0;
};

struct BiosModeReply {
  uint8_t mode;     // AL
  uint8_t columns;  // AH
  uint8_t page;     // BH
};

class Bios {
 public:
  static constexpr uint16_t kRomPortOffset = 0x0010;  // C000:0010 holds 0x1CE on the ATI card
  static constexpr uint16_t kAtiSignatureOffset = 0x0031;
  static constexpr const char* kAtiSignature = "761295520";
  // The VESA BIOS's data and window function in the ROM.
  static constexpr uint16_t kOemNameOffset = 0x0100;
  static constexpr uint16_t kModeListOffset = 0x0120;
  static constexpr uint16_t kWindowFunctionOffset = 0x0140;
  // The window function is INT kWindowTrap; RETF: the emulated backend takes
  // that interrupt, raised there and nowhere else, to window_function().
  static constexpr uint8_t kWindowTrap = 0xF1;

  Bios(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

  // The card: before install().
  void set_adapter(const AdapterConfig& config) { adapter_ = config; }
  const AdapterConfig& adapter() const { return adapter_; }

  // Writes the video ROM image into memory at C000 and puts the adapter in the
  // host's text mode (3, page 0), as after power-on.
  void install();

  // INT 10h with AH = 4Fh. Without a VESA BIOS (the ATI card) AX comes back
  // unchanged. 4F00h and 4F01h write their blocks at ES:DI.
  VbeRegisters vbe(const VbeRegisters& in);
  // The window function reached by a far call (BH 0: place window BL at DX;
  // BH 1: DX := its position); it changes AX and DX and reports nothing.
  VbeRegisters window_function(uint16_t bx, uint16_t dx);
  bool is_window_function(uint16_t segment, uint16_t offset) const;
  uint16_t vbe_mode() const { return vbe_mode_; }

  BiosModeReply get_mode();  // 0Fh
  void set_mode(uint8_t al);  // 00h; mode 0x55 programs the VGA's mode-set state
  void select_page(uint8_t page);  // 05h
  void set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 02h

  uint8_t mode() const { return mode_; }
  uint8_t page() const { return page_; }
  struct Cursor {
    uint8_t row = 0, column = 0;
  };
  Cursor cursor(uint8_t page) const { return cursors_[page & 7]; }

  const std::vector<BiosCall>& log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  void install_vesa_rom();
  void write_info_block(uint16_t es, uint16_t di);
  bool write_mode_block(uint16_t mode, uint16_t es, uint16_t di);
  bool set_vbe_mode(uint16_t bx);
  bool move_window(uint8_t window, uint16_t position);

  Memory& memory_;
  Vga& vga_;
  AdapterConfig adapter_;
  uint16_t vbe_mode_ = 3;
  uint8_t mode_ = 3;
  uint8_t page_ = 0;
  Cursor cursors_[8]{};
  std::vector<BiosCall> log_;
};

}  // namespace machine
