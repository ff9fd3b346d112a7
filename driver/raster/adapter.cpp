#include "raster/adapter.hpp"

namespace vgw {

namespace {

// Reads the bank register, keeps the bits `keep` and sets `set`.
void rewrite_bank_register(uint8_t keep, uint8_t set) {
  const uint16_t port = g_driver.adapter.ext_port;
  hw::port_out(port, kBankRegisterIndex);
  const uint8_t v = hw::port_in(static_cast<uint16_t>(port + 1));
  hw::port_out_pair(port, kBankRegisterIndex, static_cast<uint8_t>((v & keep) | set));
}

}  // namespace

void program_bank(uint8_t b) {
  g_driver.adapter.bank = b;
  // Bits 1-3 are the write bank and 5-7 the read bank; bits 0 and 4 are kept.
  rewrite_bank_register(0x11, b ? 0x22 : 0x00);
}

void select_write_bank_1() { rewrite_bank_register(0xF1, 0x02); }
void select_read_bank_1() { rewrite_bank_register(0x1F, 0x20); }

void write_span(uint16_t row, int16_t left, int16_t right, uint8_t invert) {
  uint16_t offset = static_cast<uint16_t>(row + (static_cast<uint16_t>(left) >> 3));
  const uint16_t last = static_cast<uint16_t>(row + (static_cast<uint16_t>(right) >> 3));
  const uint8_t left_mask = LeftEdgeMask.mask[left & 7];
  const uint8_t right_mask = RightEdgeMask.mask[right & 7];
  if (offset == last) {
    latched_write(offset, static_cast<uint8_t>((left_mask & right_mask) ^ invert));
    return;
  }
  latched_write(offset, static_cast<uint8_t>(left_mask ^ invert));
  const uint8_t middle = static_cast<uint8_t>(0xFF ^ invert);
  for (++offset; offset != last; ++offset) latched_write(offset, middle);
  latched_write(last, static_cast<uint8_t>(right_mask ^ invert));
}

}  // namespace vgw
