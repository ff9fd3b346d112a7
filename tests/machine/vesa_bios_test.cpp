// The VESA card of the machine models: its VESA BIOS's blocks and functions,
// the window function in its ROM, its windows over the planes with their
// granularity, and the ATI card beside it, which has ATI's signature and no
// VESA BIOS. The mode block's values are those DOSBox's S3 BIOS gives for
// mode 0x104 where the two agree on the card (tests/dos compare them).
#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.hpp"

namespace machine {
namespace {

constexpr uint16_t kBlockSegment = 0x2000;

std::unique_ptr<Machine> card(const char* adapter) {
  auto m = std::make_unique<Machine>();
  m->bios.set_adapter(*parse_adapter(adapter));
  m->bios.install();
  return m;
}

uint16_t word(const Machine& m, uint16_t offset) { return m.memory.read16(linear(kBlockSegment, offset)); }
uint8_t byte(const Machine& m, uint16_t offset) { return m.memory.read8(linear(kBlockSegment, offset)); }

VbeRegisters vbe(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t di = 0) {
  VbeRegisters in;
  in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx, in.es = kBlockSegment, in.di = di;
  return m.bios.vbe(in);
}

TEST(AdapterConfig, ParsesTheCommandLineSpellings) {
  struct Case {
    const char* text;
    bool ok;
    AdapterKind kind = AdapterKind::ati;
    uint16_t granularity = 0;
    uint8_t windows = 0;
  };
  const Case cases[] = {
      {"ati", true, AdapterKind::ati, 64, 1},       {"vesa", true, AdapterKind::vesa, 64, 1},
      {"vesa:16", true, AdapterKind::vesa, 16, 1},  {"vesa:4:2", true, AdapterKind::vesa, 4, 2},
      {"vesa:64:1", true, AdapterKind::vesa, 64, 1}, {"vesa:0", true, AdapterKind::vesa, 0, 1},
      {"vesa:", false},  {"vesa:16:3", false}, {"vesa:x", false}, {"vesa16", false},
      {"ATI", false},    {"vesa:70000", false}, {"vesa:16:", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<AdapterConfig> a = parse_adapter(c.text);
    ASSERT_EQ(a.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(a->kind, c.kind);
    EXPECT_EQ(a->granularity_kb, c.granularity);
    EXPECT_EQ(a->windows, c.windows);
    EXPECT_EQ(parse_adapter(adapter_name(*a))->granularity_kb, c.granularity);
  }
}

TEST(VesaBios, OnlyTheAtiCardCarriesAtisSignatureAndPort) {
  auto ati = card("ati"), vesa = card("vesa");
  const uint32_t at = linear(kRomSegment, Bios::kAtiSignatureOffset);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ati->memory.read8(at + i), "761295520"[i]);
    EXPECT_EQ(vesa->memory.read8(at + i), 0);
  }
  EXPECT_EQ(ati->memory.read16(linear(kRomSegment, Bios::kRomPortOffset)), kExtIndexPort);
  EXPECT_EQ(vesa->memory.read16(linear(kRomSegment, Bios::kRomPortOffset)), 0);  // as DOSBox's ROM
  // The ATI card has no VESA BIOS: AX comes back as it went in.
  EXPECT_EQ(vbe(*ati, 0x4F00).ax, 0x4F00);
  EXPECT_EQ(vbe(*ati, 0x4F02, 0x0104).ax, 0x4F02);
  // The VESA card has no ATI extended register.
  vesa->vga.port_out16(kExtIndexPort, 0x22B2);
  EXPECT_EQ(vesa->vga.port_in(kExtIndexPort + 1), 0xFF);
  EXPECT_EQ(vesa->vga.counters().bank_register_writes, 0u);
}

TEST(VesaBios, InformationAndModeBlocks) {
  auto m = card("vesa:16:2");
  ASSERT_EQ(vbe(*m, 0x4F00).ax, 0x004F);
  EXPECT_EQ(word(*m, 0), 0x4556);  // "VESA"
  EXPECT_EQ(word(*m, 2), 0x4153);
  EXPECT_EQ(word(*m, 4), 0x0102);
  // The mode list, in the ROM, holds 0x104 and ends with 0xFFFF.
  const uint32_t list = linear(word(*m, 0x10), word(*m, 0x0E));
  EXPECT_EQ(m->memory.read16(list + 2), 0x0104);
  EXPECT_EQ(m->memory.read16(list + 4), 0xFFFF);

  ASSERT_EQ(vbe(*m, 0x4F01, 0, 0x0104, 0, 0x200).ax, 0x004F);
  EXPECT_EQ(word(*m, 0x200), 0x001B);  // supported, extended information, colour, graphics
  EXPECT_EQ(byte(*m, 0x202), 0x03);    // window A: exists, readable
  EXPECT_EQ(byte(*m, 0x203), 0x05);    // window B: exists, writable
  EXPECT_EQ(word(*m, 0x204), 16);
  EXPECT_EQ(word(*m, 0x206), 64);
  EXPECT_EQ(word(*m, 0x208), 0xA000);
  EXPECT_EQ(word(*m, 0x20A), 0xA000);
  EXPECT_EQ(word(*m, 0x20C), Bios::kWindowFunctionOffset);
  EXPECT_EQ(word(*m, 0x20E), kRomSegment);
  EXPECT_EQ(word(*m, 0x210), 128);
  EXPECT_EQ(word(*m, 0x212), 1024);
  EXPECT_EQ(word(*m, 0x214), 768);
  EXPECT_EQ(byte(*m, 0x218), 4);  // planes
  EXPECT_EQ(byte(*m, 0x219), 4);  // bits a pixel
  EXPECT_EQ(byte(*m, 0x21B), 3);  // planar
  EXPECT_EQ(vbe(*m, 0x4F01, 0, 0x0105, 0, 0x200).ax, 0x014F);  // no other mode is described
}

TEST(VesaBios, Mode104KeepsOrClearsMemoryAndWindowsPlaceByGranularity) {
  auto m = card("vesa:4:2");
  m->vga.set_plane_byte(1, 0x1F000, 0x77);
  ASSERT_EQ(vbe(*m, 0x4F02, 0x8104).ax, 0x004F);
  EXPECT_EQ(m->bios.vbe_mode(), 0x104);
  EXPECT_EQ(vbe(*m, 0x4F03).bx, 0x104);
  EXPECT_EQ(m->vga.plane_byte(1, 0x1F000), 0x77);  // kept
  EXPECT_EQ(m->vga.sequencer(2), 0x0F);
  EXPECT_EQ(m->vga.graphics(8), 0xFF);
  // Window B writes, window A reads; 4 KB units.
  EXPECT_EQ(vbe(*m, 0x4F05, 0x0001, 0, 16).ax, 0x004F);  // B at 64 KB
  m->vga.write_window(0x0010, 0x81);
  EXPECT_EQ(m->vga.plane_byte(0, 0x10010), 0x81);
  EXPECT_EQ(m->vga.read_window(0x0010), 0x00);  // A still at 0
  EXPECT_EQ(vbe(*m, 0x4F05, 0x0100).dx, 0);
  EXPECT_EQ(vbe(*m, 0x4F05, 0x0101).dx, 16);
  // The far-called function: the same placement, AX and DX changed.
  EXPECT_TRUE(m->bios.is_window_function(kRomSegment, Bios::kWindowFunctionOffset));
  EXPECT_TRUE(m->bios.is_window_function(0xC010, Bios::kWindowFunctionOffset - 0x100));
  EXPECT_FALSE(m->bios.is_window_function(0, 0));
  const VbeRegisters r = m->bios.window_function(0x0000, 17);
  EXPECT_NE(r.ax, 0x004F);
  EXPECT_EQ(m->vga.window_position(0), 17);
  EXPECT_EQ(m->vga.read_window(0x0010), 0x00);
  EXPECT_EQ(m->vga.read_base(), 17u * 4096);
  // Past the installed memory: recorded, nothing written.
  EXPECT_EQ(vbe(*m, 0x4F05, 0x0001, 0, 32).ax, 0x004F);
  m->vga.write_window(0, 1);
  ASSERT_EQ(m->guard.records().size(), 1u);
  EXPECT_EQ(m->guard.records()[0].what, "video write beyond the installed memory");
  // Without the keep bit the whole of video memory is cleared.
  ASSERT_EQ(vbe(*m, 0x4F02, 0x0104).ax, 0x004F);
  EXPECT_EQ(m->vga.plane_byte(1, 0x1F000), 0x00);
  EXPECT_EQ(m->vga.window_position(1), 0);
  // One window only on a card without window B.
  auto one = card("vesa");
  EXPECT_EQ(vbe(*one, 0x4F05, 0x0001, 0, 1).ax, 0x014F);
}

TEST(VesaBios, FlawedAnswers) {
  auto no_vbe = card("vesa");
  no_vbe->bios.set_adapter(AdapterConfig{AdapterKind::vesa, 64, 1, VesaFlaw::no_vbe});
  EXPECT_EQ(vbe(*no_vbe, 0x4F00).ax, 0x4F00);
  auto fails = card("vesa");
  fails->bios.set_adapter(AdapterConfig{AdapterKind::vesa, 64, 1, VesaFlaw::set_mode_fails});
  EXPECT_EQ(vbe(*fails, 0x4F02, 0x8104).ax, 0x014F);
  auto no_function = card("vesa");
  no_function->bios.set_adapter(AdapterConfig{AdapterKind::vesa, 64, 1, VesaFlaw::no_window_function});
  ASSERT_EQ(vbe(*no_function, 0x4F01, 0, 0x0104).ax, 0x004F);
  EXPECT_EQ(word(*no_function, 0x0C) | word(*no_function, 0x0E), 0);
  EXPECT_FALSE(no_function->bios.is_window_function(kRomSegment, Bios::kWindowFunctionOffset));
}

}  // namespace
}  // namespace machine
