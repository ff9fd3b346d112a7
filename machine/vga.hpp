// The VGA adapter as the driver sees it in mode 0x55 or VESA mode 0x104: four
// 128 KB bit planes (a 512 KB card), the latches, the sequencer and graphics
// controller as the IBM VGA defines them for planar modes, and how the 64 KB
// window at A000 reaches the planes: on the ATI card the vendor extended
// registers behind the index port 0x1CE (register 0xB2 selects separate read
// and write banks), on a VESA card one or two windows placed in units of the
// window granularity.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class Guard;

inline constexpr uint32_t kPlaneBytes = 0x20000;  // two 64 KB banks per plane
inline constexpr uint16_t kExtIndexPort = 0x1CE;
inline constexpr uint8_t kBankRegister = 0xB2;
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kRowBytes = 128;
inline constexpr unsigned kInstalledBanks = 2;  // banks 2..7 have no memory behind them

struct VgaCounters {
  uint64_t window_reads = 0;
  uint64_t window_writes = 0;
  uint64_t port_writes = 0;           // OUT instructions, a 16-bit OUT counts once
  uint64_t bank_register_writes = 0;  // writes of extended register 0xB2 (ATI card)
  uint64_t window_moves = 0;          // VESA window placements (VESA card)
  // Window reads and writes that reach past the first 64 KB of the planes.
  uint64_t upper_bank_reads = 0;
  uint64_t upper_bank_writes = 0;
};

class Vga {
 public:
  explicit Vga(Guard* guard = nullptr) : guard_(guard) {}

  // A VESA card: no extended registers; the window reads through window
  // `read_window` and writes through `write_window` (0 A, 1 B), each placed
  // at position x granularity bytes of the planes.
  void make_vesa(uint32_t granularity_bytes, unsigned read_window, unsigned write_window);
  bool vesa() const { return vesa_; }
  void set_window_position(unsigned window, uint16_t position);  // counts a window move
  uint16_t window_position(unsigned window) const { return window_position_[window & 1]; }

  // Processor access to the window at A000:offset.
  uint8_t read_window(uint16_t offset);
  void write_window(uint16_t offset, uint8_t value);

  // Port access. out16 writes the low byte to `port` and the high byte to port + 1.
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);
  void port_out16(uint16_t port, uint16_t value);

  // The register state that the BIOS leaves after setting mode 0x55; also
  // clears the 768 displayed rows of all four planes.
  void set_mode_55();
  // The same register state without touching video memory (mode 0x55 asked
  // for with bit 7 set: "keep the display memory").
  void set_mode_55_registers();
  // VESA mode 0x104: the same planar register state, both windows at 0, and
  // all of video memory cleared unless the caller asked to keep it.
  void set_mode_104(bool clear);

  // Direct inspection for tests, the renderer and the differential test.
  uint8_t plane_byte(int plane, uint32_t plane_address) const;
  void set_plane_byte(int plane, uint32_t plane_address, uint8_t value);
  uint8_t pixel(int x, int y) const;  // colour 0..15 of a displayed pixel
  void set_pixel(int x, int y, uint8_t colour);
  const std::array<std::array<uint8_t, kPlaneBytes>, 4>& planes() const { return planes_; }
  uint8_t latch(int plane) const { return latches_[plane]; }
  uint8_t sequencer(uint8_t index) const { return seq_[index & 7]; }
  uint8_t graphics(uint8_t index) const { return gc_[index & 15]; }
  uint8_t extended(uint8_t index) const { return ext_[index]; }
  void set_extended(uint8_t index, uint8_t value) { ext_[index] = value; }
  unsigned read_bank() const { return (ext_[kBankRegister] >> 5) & 7; }
  unsigned write_bank() const { return (ext_[kBankRegister] >> 1) & 7; }
  // The plane address that window offset 0 reads from and writes to.
  uint32_t read_base() const;
  uint32_t write_base() const;

  VgaCounters& counters() { return counters_; }
  const VgaCounters& counters() const { return counters_; }

 private:
  void write_port(uint16_t port, uint8_t value);  // one byte of an OUT, not counted

  Guard* guard_;
  bool vesa_ = false;
  uint32_t granularity_ = 0x10000;
  unsigned read_window_ = 0, write_window_ = 0;
  std::array<uint16_t, 2> window_position_{};
  std::array<std::array<uint8_t, kPlaneBytes>, 4> planes_{};
  std::array<uint8_t, 4> latches_{};
  std::array<uint8_t, 8> seq_{};
  std::array<uint8_t, 16> gc_{};
  std::array<uint8_t, 256> ext_{};
  uint8_t seq_index_ = 0;
  uint8_t gc_index_ = 0;
  uint8_t ext_index_ = 0;
  VgaCounters counters_;
};

}  // namespace machine
