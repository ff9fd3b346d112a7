#include "dos/video.hpp"

#include "dos/dos_api.hpp"

namespace dos {

namespace {

constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;
constexpr uint8_t kReadMapSelect = 4;
constexpr uint8_t kGcMode = 5;
constexpr uint8_t kReadMode1 = 0x08;
constexpr uint16_t kWindowSegment = 0xA000;
constexpr uint16_t kVbeOk = 0x004F;

constexpr uint8_t kAtiBankRegister = 0xB2;

// The VBE mode block, as function 4F01h fills it.
alignas(4) uint8_t mode_info[256];

uint16_t word_at(const uint8_t* b, unsigned at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// How bank 1 is mapped for reading: the ATI bank register's value for it, or
// the VESA window and its position.
struct BankMap {
  bool vesa = false;
  uint16_t port = 0;   // ATI: extended-register index port
  uint8_t saved = 0;   // ATI: the bank register as the driver left it
  uint8_t window = 0;  // VESA: the readable window
  uint16_t bank_1 = 0; // VESA: its position for bank 1
  uint16_t saved_position = 0;
};

bool find_bank_map(uint16_t mode, BankMap& m) {
  if (mode == 0x55) {
    m.port = peek16(0xC000, 0x0010);
    port_out(m.port, kAtiBankRegister);
    m.saved = port_in(static_cast<uint16_t>(m.port + 1));
    return true;
  }
  for (uint8_t& b : mode_info) b = 0;
  if (int10(0x4F01, 0, static_cast<uint16_t>(mode & 0x1FF), near_offset(mode_info)) != kVbeOk) return false;
  const uint16_t granularity = word_at(mode_info, 4);
  if (granularity == 0 || granularity > 64 || 64 % granularity != 0) return false;
  m.vesa = true;
  m.window = (mode_info[2] & 0x03) == 0x03 ? 0 : 1;
  m.bank_1 = static_cast<uint16_t>(64 / granularity);
  m.saved_position = int10_dx(0x4F05, static_cast<uint16_t>(0x0100 | m.window), 0);
  return true;
}

void map_bank(const BankMap& m, uint8_t bank) {
  if (m.vesa) {
    int10_dx(0x4F05, m.window, bank ? m.bank_1 : 0);
  } else {
    port_out(m.port, kAtiBankRegister);
    port_out(static_cast<uint16_t>(m.port + 1),
             static_cast<uint8_t>((m.saved & 0x1F) | (bank ? 0x20 : 0x00)));
  }
}

void restore_bank_map(const BankMap& m) {
  if (m.vesa) {
    int10_dx(0x4F05, m.window, m.saved_position);
  } else {
    port_out(m.port, kAtiBankRegister);
    port_out(static_cast<uint16_t>(m.port + 1), m.saved);
  }
}

}  // namespace

bool dump_planes(const char* path, uint16_t driver_mode) {
  BankMap map;
  if (!find_bank_map(driver_mode, map)) return false;
  const Reply created = create_file(path);
  if (created.failed) return false;
  const uint16_t handle = created.ax;
  const uint8_t index = port_in(kGcIndexPort);
  port_out(kGcIndexPort, kReadMapSelect);
  const uint8_t read_map = port_in(kGcDataPort);
  port_out(kGcIndexPort, kGcMode);
  const uint8_t mode = port_in(kGcDataPort);
  port_out(kGcDataPort, static_cast<uint8_t>(mode & ~kReadMode1));
  bool ok = true;
  for (uint8_t plane = 0; plane < 4 && ok; ++plane) {
    port_out(kGcIndexPort, kReadMapSelect);
    port_out(kGcDataPort, plane);
    // DOS copies straight out of the window: each read returns the selected plane.
    for (uint8_t bank = 0; bank < 2 && ok; ++bank) {
      map_bank(map, bank);
      for (uint16_t half = 0; half < 2 && ok; ++half) {
        const Reply w =
            write_far(handle, kWindowSegment, static_cast<uint16_t>(half * 0x8000), 0x8000);
        ok = !w.failed && w.ax == 0x8000;
      }
    }
  }
  restore_bank_map(map);
  port_out(kGcIndexPort, kReadMapSelect);
  port_out(kGcDataPort, read_map);
  port_out(kGcIndexPort, kGcMode);
  port_out(kGcDataPort, mode);
  port_out(kGcIndexPort, index);
  close_file(handle);
  return ok;
}

void clear_video_memory() {
  if (int10(0x4F02, 0x0104, 0, 0) == kVbeOk) set_video_mode(3);
}

void pause_for_key() {
  wait_key();
}

}  // namespace dos
