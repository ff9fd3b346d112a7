/*
 * Settles the bank path first, because that choice decides whether the BIOS mode set still has to
 * run.
 */
#include "raster/frame_mode.hpp"

#include "raster/adapter.hpp"

namespace vgw {

namespace {

constexpr uint16_t kAtiSignatureOffset = 0x0031;
constexpr char kAtiSignature[] = "761295520";

}  // namespace

bool ati_rom() {
  for (uint8_t i = 0; i != sizeof kAtiSignature - 1; ++i) {
    if (hw::rom_read8(static_cast<uint16_t>(kAtiSignatureOffset + i)) != static_cast<uint8_t>(kAtiSignature[i]))
      return false;
  }
  return true;
}

void set_frame_mode(uint16_t scratch) {
  AdapterState& a = g_driver.adapter;
  // Stands unless the VESA mode set succeeds, so a refusal there falls through to the BIOS call.
  a.path = kAtiBanks;
  if (!ati_rom() && scratch != 0 && hw::vesa_mode_set(scratch, g_driver.vesa)) a.path = kVesaBanks;
  if (a.path == kAtiBanks) hw::bios_set_mode(kAtiMode);
  invalidate_bank();
}

}  // namespace vgw
