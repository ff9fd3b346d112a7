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

SpanShape span_shape(int16_t left, int16_t right, uint8_t function) {
  SpanShape s{};
  const uint16_t first = static_cast<uint16_t>(static_cast<uint16_t>(left) >> 3);
  const uint16_t last = static_cast<uint16_t>(static_cast<uint16_t>(right) >> 3);
  uint8_t lead = LeftEdgeMask.mask[left & 7];
  uint8_t tail = RightEdgeMask.mask[right & 7];
  const uint8_t invert = function == kRasterAnd ? 0xFF : 0x00;
  s.first = first;
  s.fill = static_cast<uint8_t>(0xFF ^ invert);
  s.latched_fill = function != kRasterOr && function != kRasterAnd;
  uint16_t whole = static_cast<uint16_t>(last - first + 1);
  if (first == last) {
    lead = static_cast<uint8_t>(lead & tail);
    tail = 0xFF;
  }
  // A whole edge byte joins the run of whole bytes.
  if (lead != 0xFF) s.has_lead = true, s.lead = static_cast<uint8_t>(lead ^ invert), --whole;
  if (tail != 0xFF) s.has_tail = true, s.tail = static_cast<uint8_t>(tail ^ invert), --whole;
  s.whole = whole;
  return s;
}

void write_whole_bytes(uint16_t offset, uint16_t count, uint8_t data, bool latched) {
  if (latched) {
    for (; count != 0; --count, ++offset) latched_write(offset, data);
  } else {
    for (; count != 0; --count, ++offset) hw::window_write(offset, data);
  }
}

}  // namespace vgw
