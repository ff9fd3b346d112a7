// What the screen shows, as files: a PNG in the standard 16-colour VGA palette,
// a raw frame of colour values, and the four planes of video memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga.hpp"

namespace host {

struct Rgb {
  uint8_t r, g, b;
};
extern const std::array<Rgb, 16> kVgaPalette;

std::vector<uint8_t> frame_bytes(const machine::Vga& vga);  // 1024 x 768 colour values, top row first
void write_png(const std::string& path, const machine::Vga& vga);
void write_frame(const std::string& path, const machine::Vga& vga);
void write_vram(const std::string& path, const machine::Vga& vga);  // plane 0 first, 128 KB each

}  // namespace host
