// The video BIOS services the driver uses (INT 10h functions 0Fh, 00h, 05h,
// 02h) and the video ROM at C000 holding the vendor extended-register port.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

class Memory;
class Vga;

struct BiosCall {
  uint8_t function;  // AH: 0x0F, 0x00, 0x05, 0x02
  uint8_t al = 0;    // mode (00h), page (05h)
  uint8_t bh = 0;    // page (02h)
  uint8_t dh = 0;    // row (02h)
  uint8_t dl = 0;    // column (02h)
};

struct BiosModeReply {
  uint8_t mode;     // AL
  uint8_t columns;  // AH
  uint8_t page;     // BH
};

class Bios {
 public:
  static constexpr uint16_t kRomPortOffset = 0x0010;  // C000:0010 holds 0x1CE

  Bios(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

  // Writes the video ROM image into memory at C000 and puts the adapter in the
  // host's text mode (3, page 0), as after power-on.
  void install();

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
  Memory& memory_;
  Vga& vga_;
  uint8_t mode_ = 3;
  uint8_t page_ = 0;
  Cursor cursors_[8]{};
  std::vector<BiosCall> log_;
};

}  // namespace machine
