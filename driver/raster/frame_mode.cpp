#include "raster/frame_mode.hpp"

#include "raster/adapter.hpp"

namespace vgw {

namespace {

constexpr uint16_t kAtiSignatureOffset = 0x0031;
constexpr char kAtiSignature[] = "761295520";
constexpr uint16_t kVbeDone = 0x004F;
constexpr uint16_t kVbeInfo = 0x4F00, kVbeModeInfo = 0x4F01, kVbeSetMode = 0x4F02;
constexpr uint16_t kVesaMode = 0x0104;
// Bit 15: the BIOS keeps video memory; the driver clears the frame itself, as
// on the ATI card, and the region save area keeps its bytes on every card.
constexpr uint16_t kKeepMemory = 0x8000;
constexpr uint16_t kModeBlock = 0x0200;  // the mode block follows the 512-byte info block
constexpr uint16_t kWindowSegment = 0xA000;
constexpr uint8_t kModeListLimit = 255;  // entries looked at before giving up

[[gnu::noinline]] uint16_t word_at(hw::FarPtr block, uint16_t offset) {
  return hw::far_read16(hw::FarPtr{static_cast<uint16_t>(block.offset + offset), block.segment});
}

// Words a block must hold: at `offset`, the bits `mask` from `low` to `high`.
struct Expected {
  uint8_t offset;
  uint16_t mask;
  uint16_t low, high;
};

// The info block: "VESA", version 1.2 or later.
constexpr Expected kInfoExpected[] = {
    {0x00, 0xFFFF, 0x4556, 0x4556}, {0x02, 0xFFFF, 0x4153, 0x4153}, {0x04, 0xFFFF, 0x0102, 0xFFFF}};
// The mode block: supported, with the extended information; a 64 KB window of
// a granularity from 1 to 64 KB; 128 bytes a row, 1024 x 768, four planes and
// four bits a pixel, the planar memory model.
constexpr Expected kModeExpected[] = {
    {0x00, 0x0003, 0x0003, 0x0003}, {0x04, 0xFFFF, 1, 64},          {0x06, 0xFFFF, 64, 64},
    {0x10, 0xFFFF, kRowBytes, kRowBytes}, {0x12, 0xFFFF, 1024, 1024}, {0x14, 0xFFFF, 768, 768},
    {0x18, 0xFFFF, 0x0404, 0x0404}, {0x1B, 0x00FF, 3, 3}};

bool holds(hw::FarPtr block, const Expected* e, uint8_t count) {
  for (; count != 0; --count, ++e) {
    const uint16_t v = static_cast<uint16_t>(word_at(block, e->offset) & e->mask);
    if (v < e->low || v > e->high) return false;
  }
  return true;
}

}  // namespace

bool ati_rom() {
  for (uint8_t i = 0; i != sizeof kAtiSignature - 1; ++i) {
    if (hw::rom_read8(static_cast<uint16_t>(kAtiSignatureOffset + i)) != static_cast<uint8_t>(kAtiSignature[i]))
      return false;
  }
  return true;
}

namespace {

// Window attributes: bit 0 the window exists, bit 1 it can be read, bit 2 written.
constexpr uint8_t kExists = 0x01;

// The window (0 A, 1 B) that exists at A000 and has the attribute `need`;
// 2 when neither has.
uint8_t window_with(hw::FarPtr mode, uint8_t need) {
  for (uint8_t w = 0; w != 2; ++w) {
    const uint8_t attributes = static_cast<uint8_t>(word_at(mode, static_cast<uint16_t>(2 + w)));
    if ((attributes & (kExists | need)) == (kExists | need) &&
        word_at(mode, static_cast<uint16_t>(8 + 2 * w)) == kWindowSegment) {
      return w;
    }
  }
  return 2;
}

// Asks the VESA BIOS for mode 0x104 and fills `v` when the mode is there as
// the driver draws it: 1024 x 768, four planes of 128 bytes a row, planar, a
// readable and a writable window of 64 KB at A000, a granularity that divides
// 64 KB. Nothing of `v` is written otherwise.
bool vesa_mode_usable(uint16_t scratch, VesaWindows& v) {
  const hw::FarPtr info{0, scratch};
  const hw::FarPtr mode{kModeBlock, scratch};
  if (hw::bios_vbe(kVbeInfo, 0, 0, 0, info) != kVbeDone) return false;
  if (!holds(info, kInfoExpected, sizeof kInfoExpected / sizeof kInfoExpected[0])) return false;
  hw::FarPtr list{word_at(info, 0x0E), word_at(info, 0x10)};
  for (uint8_t n = kModeListLimit;; --n) {
    const uint16_t listed = hw::far_read16(list);
    if (listed == kVesaMode) break;
    if (listed == 0xFFFF || n == 0) return false;
    list.offset = static_cast<uint16_t>(list.offset + 2);
  }
  if (hw::bios_vbe(kVbeModeInfo, 0, kVesaMode, 0, mode) != kVbeDone) return false;
  if (!holds(mode, kModeExpected, sizeof kModeExpected / sizeof kModeExpected[0])) return false;
  const uint16_t granularity = word_at(mode, 4);  // 1 to 64: no division by 0
  if (64 % granularity != 0) return false;
  const uint8_t read = window_with(mode, 0x02);
  const uint8_t write = window_with(mode, 0x04);
  if (read == 2 || write == 2) return false;
  v.function = hw::FarPtr{word_at(mode, 0x0C), word_at(mode, 0x0E)};
  v.step = static_cast<uint8_t>(64 / granularity);
  v.read_window = read;
  v.write_window = write;
  return true;
}

}  // namespace

void set_frame_mode(uint16_t scratch) {
  AdapterState& a = g_driver.adapter;
  a.path = kAtiBanks;
  if (!ati_rom() && scratch != 0) {
    VesaWindows v{};
    if (vesa_mode_usable(scratch, v) &&
        hw::bios_vbe(kVbeSetMode, kVesaMode | kKeepMemory, 0, 0, hw::FarPtr{0, 0}) == kVbeDone) {
      g_driver.vesa = v;
      a.path = kVesaBanks;
    }
  }
  if (a.path == kAtiBanks) hw::bios_set_mode(kAtiMode);
  invalidate_bank();
}

}  // namespace vgw
