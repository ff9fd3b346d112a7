// What one bank switch costs the real image on each card: the ATI bank
// register, a VESA window through the BIOS's window function (one window, or
// a read and a write window), and through INT 10h 4F05h where the BIOS gives
// no window function. Measured on the emulated backend as the difference
// between a read-back band of 20 rows that crosses row 512 and one that stays
// in bank 0 with bank 0 already mapped: instructions (exact) and the 80386
// clock estimate. The model's window function is INT F1h; RETF, and its
// INT 10h is free: a real BIOS adds its own work.
#include <cstdio>

#include "host/backends/session.hpp"

namespace {

struct Cost {
  uint64_t instructions, clocks;
};

Cost band(host::Session& s, hw::FarPtr descriptor, uint16_t start) {
  const host::CallResult r = s.call("read_rows", {start, 20, descriptor.segment, descriptor.offset});
  return Cost{r.instructions, r.clocks};
}

}  // namespace

int main() {
  using machine::AdapterConfig;
  using machine::AdapterKind;
  struct Card {
    const char* name;
    AdapterConfig adapter;
  };
  const Card cards[] = {
      {"ATI bank register", AdapterConfig{}},
      {"VESA, one window, 64 KB", AdapterConfig{AdapterKind::vesa, 64, 1}},
      {"VESA, one window, 4 KB", AdapterConfig{AdapterKind::vesa, 4, 1}},
      {"VESA, two windows, 16 KB", AdapterConfig{AdapterKind::vesa, 16, 2}},
      {"VESA, one window, INT 10h 4F05h", AdapterConfig{AdapterKind::vesa, 64, 1, machine::VesaFlaw::no_window_function}},
      {"VESA, two windows, INT 10h 4F05h", AdapterConfig{AdapterKind::vesa, 64, 2, machine::VesaFlaw::no_window_function}},
  };
  std::printf("one bank switch, real image (emulator count; 386 clocks estimated):\n");
  for (const Card& c : cards) {
    host::SessionOptions o;
    o.backend = host::BackendKind::emulated;
    o.adapter = c.adapter;
    host::Session s(o);
    const hw::FarPtr seg = s.place(std::vector<uint8_t>(2), "seg");
    const hw::FarPtr st = s.place(std::vector<uint8_t>(1), "st");
    const hw::FarPtr descriptor = s.place(std::vector<uint8_t>(6), "descriptor");
    s.call("open_display", {seg.segment, seg.offset, 1, st.segment, st.offset});
    band(s, descriptor, 480);                      // bank 0 mapped
    const Cost none = band(s, descriptor, 480);    // no switch
    const Cost one = band(s, descriptor, 500);     // one switch, at row 512
    std::printf("  %-34s %4lld instructions  %5lld clocks\n", c.name,
                static_cast<long long>(one.instructions - none.instructions),
                static_cast<long long>(one.clocks - none.clocks));
  }
  return 0;
}
