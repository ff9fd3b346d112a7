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

// Places a VESA window on bank b (0 or 1): at position b x 64 KB / granularity,
// through the BIOS's window function, or INT 10h 4F05h where it has none.
[[gnu::noinline, gnu::optimize("Os")]] void move_window(uint8_t window, uint8_t b) {
  const VesaWindows& v = g_driver.vesa;
  const uint16_t position = b ? v.step : 0;
  if ((v.function.offset | v.function.segment) == 0) {
    hw::bios_vbe(0x4F05, window, 0, position, hw::FarPtr{0, 0});
  } else {
    hw::vbe_window_call(v.function, window, position);
  }
}

}  // namespace

extern "C" void vgw_program_bank(uint8_t b) {
  g_driver.adapter.bank = b;
  if (g_driver.adapter.path != kAtiBanks) {
    // Both directions: the write window, and the read window where it is another.
    const VesaWindows& v = g_driver.vesa;
    move_window(v.write_window, b);
    if (v.read_window != v.write_window) move_window(v.read_window, b);
    return;
  }
  // Bits 1-3 are the write bank and 5-7 the read bank; bits 0 and 4 are kept.
  rewrite_bank_register(0x11, b ? 0x22 : 0x00);
}

// On a VESA card these move one of two windows; with a single window they
// are not called (cursor/offscreen_copy.cpp copies between banks another way).
void select_write_bank_1() {
  if (g_driver.adapter.path != kAtiBanks) return move_window(g_driver.vesa.write_window, 1);
  rewrite_bank_register(0xF1, 0x02);
}
void select_read_bank_1() {
  if (g_driver.adapter.path != kAtiBanks) return move_window(g_driver.vesa.read_window, 1);
  rewrite_bank_register(0x1F, 0x20);
}

bool one_window() {
  return g_driver.adapter.path != kAtiBanks && g_driver.vesa.read_window == g_driver.vesa.write_window;
}

namespace {

uint8_t read_graphics(uint8_t index) {
  hw::port_out(kGraphicsPort, index);
  return hw::port_in(static_cast<uint16_t>(kGraphicsPort + 1));
}

}  // namespace

SavedReadMode begin_read_all_ones() {
  const SavedReadMode saved{read_graphics(kModeIndex), read_graphics(kDontCareRegister)};
  set_graphics(kDontCareRegister, 0);
  set_graphics(kModeIndex, static_cast<uint8_t>(saved.mode | kModeReadsCompare));
  return saved;
}

void end_read_all_ones(SavedReadMode saved) {
  set_graphics(kModeIndex, saved.mode);
  set_graphics(kDontCareRegister, saved.dont_care);
  set_graphics(kFunctionIndex, kRasterXor);
}

}  // namespace vgw
