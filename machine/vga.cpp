/*
 * Models a planar display adapter: four planes of memory behind a 64 KB window, with the
 * sequencer, graphics controller and bank registers that steer it. A window read fills four
 * latches, and a later window write combines the processor's byte with them as the registers
 * direct, so the order of reads and writes matters. The window's base comes from the bank register
 * or, once the card is made a VESA one, from window positions. Direct pixel and plane access goes
 * round latches, counters and guard.
 */
#include "machine/vga.hpp"

#include <string>

#include "machine/guard.hpp"

namespace machine {

namespace {

constexpr uint16_t kSeqIndexPort = 0x3C4;
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;
constexpr uint16_t kExtDataPort = kExtIndexPort + 1;

// Sequencer and graphics controller register indices.
constexpr uint8_t kMapMask = 2;
constexpr uint8_t kSetReset = 0;
constexpr uint8_t kEnableSetReset = 1;
constexpr uint8_t kColourCompare = 2;
constexpr uint8_t kDataRotate = 3;
constexpr uint8_t kReadMapSelect = 4;
constexpr uint8_t kMode = 5;
constexpr uint8_t kMisc = 6;
constexpr uint8_t kColourDontCare = 7;
constexpr uint8_t kBitMask = 8;

constexpr uint32_t kBankBytes = 0x10000;
constexpr uint32_t kDisplayedBytes = static_cast<uint32_t>(kScreenHeight) * kRowBytes;

uint8_t expand(uint8_t bits, int plane) {
  return ((bits >> plane) & 1) ? 0xFF : 0x00;
}

uint8_t rotate_right(uint8_t v, unsigned count) {
  count &= 7;
  if (count == 0) return v;
  return static_cast<uint8_t>((v >> count) | (v << (8 - count)));
}

// The ALU between the processor data and the latch (data rotate bits 3-4).
uint8_t apply_function(unsigned function, uint8_t data, uint8_t latch) {
  switch (function & 3) {
    case 1:
      return data & latch;
    case 2:
      return data | latch;
    case 3:
      return data ^ latch;
    default:
      return data;
  }
}

uint32_t pixel_address(int x, int y) {
  // Eight pixels share a byte, the leftmost in the top bit: x = 10 on row 0 is byte 1, bit 0x20.
  // Addresses past the plane wrap.
  return (static_cast<uint32_t>(y) * kRowBytes + (static_cast<uint32_t>(x) >> 3)) % kPlaneBytes;
}

uint8_t pixel_bit(int x) {
  return static_cast<uint8_t>(0x80u >> (static_cast<unsigned>(x) & 7));
}

}  // namespace

void Vga::make_vesa(uint32_t granularity_bytes, unsigned read_window, unsigned write_window) {
  vesa_ = true;
  granularity_ = granularity_bytes;
  read_window_ = read_window & 1;
  write_window_ = write_window & 1;
  window_position_ = {};
}

void Vga::set_window_position(unsigned window, uint16_t position) {
  ++counters_.window_moves;
  window_position_[window & 1] = position;
}

uint32_t Vga::read_base() const {
  // Position 3 with a granularity of 0x4000 starts the window at 0xC000; on the other card bank 2
  // starts it at 0x20000.
  return vesa_ ? window_position_[read_window_] * granularity_ : read_bank() * kBankBytes;
}
uint32_t Vga::write_base() const {
  return vesa_ ? window_position_[write_window_] * granularity_ : write_bank() * kBankBytes;
}

uint8_t Vga::read_window(uint16_t offset) {
  ++counters_.window_reads;
  const uint32_t base = read_base();
  if (base != 0) ++counters_.upper_bank_reads;
  const uint32_t address = base + offset;
  if (address >= kPlaneBytes) {
    if (guard_) {
      guard_->record(address, 1, vesa_ ? "video read beyond the installed memory"
                                       : "video read to bank " + std::to_string(read_bank()));
    }
    // This return comes before the latches are loaded, so they keep the bytes of the last read
    // within memory.
    return 0xFF;
  }
  if (guard_ && guard_->video_protected(address)) guard_->check_video(address, false);
  // All four latches load whichever read mode is set, because a following write may draw on any of
  // them.
  for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][address];

  if (gc_[kMode] & 0x08) {
    // Read mode 1: a 1 where every plane taking part matches its compare bit.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if ((gc_[kColourDontCare] >> p) & 1) {
        // For a latch of 0xF0 and a compare bit of 1, 0xF0 ^ 0xFF is 0x0F, inverted 0xF0: the left
        // four pixels match. If no plane takes part, the result stays 0xFF.
        result &= static_cast<uint8_t>(~(latches_[p] ^ expand(gc_[kColourCompare], p)));
      }
    }
    return result;
  }
  return latches_[gc_[kReadMapSelect] & 3];
}

void Vga::write_window(uint16_t offset, uint8_t value) {
  ++counters_.window_writes;
  const uint32_t base = write_base();
  if (base != 0) ++counters_.upper_bank_writes;
  const uint32_t address = base + offset;
  if (address >= kPlaneBytes) {
    if (guard_) {
      guard_->record(address, 1, vesa_ ? "video write beyond the installed memory"
                                       : "video write to bank " + std::to_string(write_bank()));
    }
    return;
  }
  if (guard_ && guard_->video_protected(address)) guard_->check_video(address, true);

  const uint8_t map_mask = seq_[kMapMask] & 0x0F;
  const unsigned rotate = gc_[kDataRotate] & 7;
  const unsigned function = (gc_[kDataRotate] >> 3) & 3;
  const uint8_t set_reset = gc_[kSetReset];
  const uint8_t enable_set_reset = gc_[kEnableSetReset];
  const uint8_t rotated = rotate_right(value, rotate);

  uint8_t bit_mask = gc_[kBitMask];
  const unsigned write_mode = gc_[kMode] & 3;
  // In mode 3 the rotated byte narrows the bit mask instead of supplying data; the colour comes
  // from set/reset, whatever its enable bits say.
  if (write_mode == 3) bit_mask = rotated & gc_[kBitMask];

  for (int p = 0; p < 4; ++p) {
    if (!((map_mask >> p) & 1)) continue;
    const uint8_t latch = latches_[p];
    uint8_t out;
    switch (write_mode) {
      case 0: {
        const uint8_t data = ((enable_set_reset >> p) & 1) ? expand(set_reset, p) : rotated;
        out = apply_function(function, data, latch);
        break;
      }
      case 1:
        // Mode 1 copies the latch whole and skips the merge below, so neither the bit mask nor the
        // function applies. A read followed by such a write moves eight pixels in all the mapped
        // planes.
        planes_[p][address] = latch;
        continue;
      case 2:
        // Each of the low four bits fills one plane's byte: value 5 gives 0xFF in planes 0 and 2
        // and 0x00 in 1 and 3. The value is used unrotated.
        out = apply_function(function, expand(value, p), latch);
        break;
      default:  // 3
        out = apply_function(function, expand(set_reset, p), latch);
        break;
    }
    // Bits outside the mask come from the latch, not from the byte now in memory: out 0xFF, mask
    // 0x80 and latch 0x0F store 0x8F. To keep neighbouring pixels, a caller must read the same
    // address first.
    planes_[p][address] = static_cast<uint8_t>((out & bit_mask) | (latch & ~bit_mask));
  }
}

uint8_t Vga::port_in(uint16_t port) {
  switch (port) {
    case kSeqIndexPort:
      return seq_index_;
    case kSeqDataPort:
      return seq_[seq_index_ & 7];
    case kGcIndexPort:
      return gc_index_;
    case kGcDataPort:
      return gc_[gc_index_ & 15];
    case kExtIndexPort:
      return vesa_ ? 0xFF : ext_index_;
    case kExtDataPort:
      return vesa_ ? 0xFF : ext_[ext_index_];
    default:
      return 0xFF;
  }
}

void Vga::write_port(uint16_t port, uint8_t value) {
  switch (port) {
    case kSeqIndexPort:
      seq_index_ = value & 7;
      break;
    case kSeqDataPort:
      seq_[seq_index_ & 7] = value;
      break;
    case kGcIndexPort:
      gc_index_ = value & 15;
      break;
    case kGcDataPort:
      gc_[gc_index_ & 15] = value;
      break;
    case kExtIndexPort:
      if (!vesa_) ext_index_ = value;
      break;
    case kExtDataPort:
      // A VESA card has no extended registers here: writes are dropped and reads give 0xFF.
      if (vesa_) break;
      ext_[ext_index_] = value;
      if (ext_index_ == kBankRegister) ++counters_.bank_register_writes;
      break;
    default:
      break;
  }
}

void Vga::port_out(uint16_t port, uint8_t value) {
  ++counters_.port_writes;
  write_port(port, value);
}

void Vga::port_out16(uint16_t port, uint16_t value) {
  ++counters_.port_writes;
  // The low byte goes first so that it selects the register the high byte then fills: 0x0F02 to
  // port 0x3C4 puts 0x0F in register 2. The pair counts as one port write.
  write_port(port, static_cast<uint8_t>(value));
  write_port(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Vga::set_mode_55_registers() {
  // Sequencer and graphics controller as for the IBM planar 16-colour modes.
  seq_[0] = 0x03;
  seq_[1] = 0x01;
  seq_[kMapMask] = 0x0F;
  seq_[3] = 0x00;
  seq_[4] = 0x06;
  gc_[kSetReset] = 0x00;
  gc_[kEnableSetReset] = 0x00;
  gc_[kColourCompare] = 0x00;
  gc_[kDataRotate] = 0x00;
  gc_[kReadMapSelect] = 0x00;
  gc_[kMode] = 0x00;
  gc_[kMisc] = 0x05;
  gc_[kColourDontCare] = 0x0F;
  gc_[kBitMask] = 0xFF;
  // Set directly, not through write_port, so a mode set does not add to the count of bank register
  // writes.
  ext_[kBankRegister] = 0x00;
}

void Vga::set_mode_55() {
  set_mode_55_registers();
  // The BIOS clears the displayed rows; the memory past row 767 keeps its contents.
  for (auto& plane : planes_) {
    for (uint32_t a = 0; a < kDisplayedBytes; ++a) plane[a] = 0;
  }
}

void Vga::set_mode_104(bool clear) {
  set_mode_55_registers();
  // The windows return to 0 even when the caller asks to keep the memory. A clear here covers the
  // whole planes, not just the displayed rows.
  window_position_ = {};
  if (!clear) return;
  for (auto& plane : planes_) plane.fill(0);
}

uint8_t Vga::plane_byte(int plane, uint32_t plane_address) const {
  return planes_[plane & 3][plane_address % kPlaneBytes];
}

void Vga::set_plane_byte(int plane, uint32_t plane_address, uint8_t value) {
  planes_[plane & 3][plane_address % kPlaneBytes] = value;
}

uint8_t Vga::pixel(int x, int y) const {
  const uint32_t a = pixel_address(x, y);
  const uint8_t bit = pixel_bit(x);
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) {
    // Plane p supplies bit p of the colour, so a pixel set in planes 0 and 3 reads as 9.
    if (planes_[p][a] & bit) colour |= static_cast<uint8_t>(1u << p);
  }
  return colour;
}

void Vga::set_pixel(int x, int y, uint8_t colour) {
  const uint32_t a = pixel_address(x, y);
  const uint8_t bit = pixel_bit(x);
  // Planes whose colour bit is 0 must be cleared too, or the old colour would show through; the
  // other seven pixels of the byte stay as they are.
  for (int p = 0; p < 4; ++p) {
    if ((colour >> p) & 1) {
      planes_[p][a] |= bit;
    } else {
      planes_[p][a] &= static_cast<uint8_t>(~bit);
    }
  }
}

}  // namespace machine
