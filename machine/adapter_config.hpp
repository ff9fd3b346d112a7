// Which display adapter the modelled PC has: the ATI VGA Wonder (its ROM
// signature and bank register), or a card with a VESA BIOS that offers mode
// 0x104 through a window of some granularity, one window for reading and
// writing or a readable window A and a writable window B. Flawed VESA answers
// exist for tests of the driver's choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace machine {

enum class AdapterKind : uint8_t { ati, vesa };

// What a VESA BIOS gets wrong, one flaw at a time.
enum class VesaFlaw : uint8_t {
  none,
  no_vbe,               // 4F00h unknown: AX comes back as it went in
  bad_signature,        // the info block does not start with "VESA"
  old_version,          // VBE 1.1
  no_mode_104,          // the mode list lacks 0x104
  mode_info_fails,      // 4F01h for 0x104 reports failure
  mode_unsupported,     // mode attributes without "supported"
  wrong_geometry,       // 160 bytes a row
  window_elsewhere,     // the windows at segment B000
  no_readable_window,   // window A writable only, no window B
  no_writable_window,   // window A readable only, no window B
  set_mode_fails,       // 4F02h for 0x104 reports failure
  no_window_function,   // the window function's far address is 0 (4F05h works)
};

struct AdapterConfig {
  AdapterKind kind = AdapterKind::ati;
  uint16_t granularity_kb = 64;  // VESA window granularity (0 and non-divisors of 64 are flaws too)
  uint8_t windows = 1;           // 1: window A reads and writes; 2: A reads, B writes
  VesaFlaw flaw = VesaFlaw::none;

  bool vesa() const { return kind == AdapterKind::vesa; }
};

// "ati", "vesa", "vesa:GRAN" or "vesa:GRAN:WINDOWS" (WINDOWS 1 or 2);
// nullopt for anything else.
std::optional<AdapterConfig> parse_adapter(const std::string& text);
// The same spelling back: "ati", "vesa:64:1", ...
std::string adapter_name(const AdapterConfig& config);

}  // namespace machine
