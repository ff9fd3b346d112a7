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

// VBE information blocks, as function 4F00h and 4F01h fill them.
alignas(4) uint8_t vbe_info[512];
alignas(4) uint8_t mode_info[256];

uint16_t word_at(const uint8_t* b, unsigned at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

bool fits_bank0_of_mode_55(uint16_t mode) {
  for (uint8_t& b : mode_info) b = 0;
  if (int10(0x4F01, 0, mode, near_offset(mode_info)) != kVbeOk) return false;
  const uint16_t attributes = word_at(mode_info, 0);
  const uint8_t window_a = mode_info[2];
  return (attributes & 0x11) == 0x11     // supported, graphics
         && (window_a & 0x07) == 0x07    // window A exists, readable, writable
         && word_at(mode_info, 6) == 64  // a 64 KB window
         && word_at(mode_info, 8) == kWindowSegment &&
         word_at(mode_info, 0x10) == 128  // bytes a row
         && word_at(mode_info, 0x12) == 1024 && word_at(mode_info, 0x14) == 768 &&
         mode_info[0x18] == 4      // planes
         && mode_info[0x19] == 4   // bits a pixel
         && mode_info[0x1B] == 3;  // memory model: planar
}

}  // namespace

uint16_t find_planar_1024_mode() {
  for (uint8_t& b : vbe_info) b = 0;
  if (int10(0x4F00, 0, 0, near_offset(vbe_info)) != kVbeOk) return 0;
  if (vbe_info[0] != 'V' || vbe_info[1] != 'E' || vbe_info[2] != 'S' || vbe_info[3] != 'A')
    return 0;
  const uint16_t list_offset = word_at(vbe_info, 14), list_segment = word_at(vbe_info, 16);
  for (uint16_t i = 0; i < 256; ++i) {
    const uint16_t mode = peek16(list_segment, static_cast<uint16_t>(list_offset + 2 * i));
    if (mode == 0xFFFF) break;
    if (fits_bank0_of_mode_55(mode)) return mode;
  }
  return 0;
}

bool dump_planes(const char* path) {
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
    for (uint16_t half = 0; half < 2 && ok; ++half) {
      const Reply w =
          write_far(handle, kWindowSegment, static_cast<uint16_t>(half * 0x8000), 0x8000);
      ok = !w.failed && w.ax == 0x8000;
    }
  }
  port_out(kGcIndexPort, kReadMapSelect);
  port_out(kGcDataPort, read_map);
  port_out(kGcIndexPort, kGcMode);
  port_out(kGcDataPort, mode);
  port_out(kGcIndexPort, index);
  close_file(handle);
  return ok;
}

void pause_for_key() {
  wait_key();
}

}  // namespace dos
