#include "machine/bios.hpp"

#include "machine/memory.hpp"
#include "machine/vga.hpp"

namespace machine {

namespace {

constexpr uint8_t kMode55 = 0x55;
constexpr uint8_t kKeepMemory = 0x80;  // mode bit 7: do not clear video memory
constexpr uint8_t kRomBlocks = 0x40;   // ROM size in 512-byte blocks: 32 KB
constexpr uint32_t kRomBytes = kRomBlocks * 512u;

// Character columns the BIOS reports for a mode (AH of function 0Fh).
uint8_t columns_of(uint8_t mode) {
  switch (mode) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return 40;
    case kMode55:
      return 128;
    default:
      return 80;
  }
}

}  // namespace

void Bios::install() {
  const uint32_t rom = linear(kRomSegment, 0);
  for (uint32_t i = 0; i < kRomBytes; ++i) memory_.write8(rom + i, 0);
  memory_.write8(rom + 0, 0x55);  // option ROM signature
  memory_.write8(rom + 1, 0xAA);
  memory_.write8(rom + 2, kRomBlocks);
  if (adapter_.vesa()) {
    install_vesa_rom();
  } else {
    memory_.write16(rom + kRomPortOffset, kExtIndexPort);
    for (uint16_t i = 0; kAtiSignature[i] != 0; ++i) {
      memory_.write8(rom + kAtiSignatureOffset + i, static_cast<uint8_t>(kAtiSignature[i]));
    }
  }
  vbe_mode_ = 3;
  mode_ = 3;
  page_ = 0;
  for (Cursor& c : cursors_) c = Cursor{};
}

BiosModeReply Bios::get_mode() {
  log_.push_back(BiosCall{0x0F});
  return BiosModeReply{mode_, columns_of(mode_), page_};
}

void Bios::set_mode(uint8_t al) {
  log_.push_back(BiosCall{0x00, al});
  mode_ = al & 0x7F;
  vbe_mode_ = mode_;
  page_ = 0;
  for (Cursor& c : cursors_) c = Cursor{};
  // A VESA card's BIOS has no mode 0x55: its registers stay as they were.
  if (mode_ == kMode55 && !adapter_.vesa()) {
    if (al & kKeepMemory) {
      vga_.set_mode_55_registers();
    } else {
      vga_.set_mode_55();
    }
  }
}

void Bios::select_page(uint8_t page) {
  log_.push_back(BiosCall{0x05, page});
  page_ = page;
}

void Bios::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  log_.push_back(BiosCall{0x02, 0, page, row, column});
  cursors_[page & 7] = Cursor{row, column};
}

}  // namespace machine
