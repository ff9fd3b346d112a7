// What the screen shows, as files: a PNG in the standard 16-colour VGA palette,
// a raw frame of colour values, the four planes of video memory, and a
// printed page of one bit a pixel.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/pictures/frames_page.hpp"
#include "machine/vga.hpp"

namespace host {

struct Rgb {
  uint8_t r, g, b;
};
extern const std::array<Rgb, 16> kVgaPalette;

// `rows` and `plane_bytes` cut the pictures short for a backend that sees
// only the first rows or the first bytes of each plane.
std::vector<uint8_t> frame_bytes(const machine::Vga& vga,
                                 int rows = machine::kScreenHeight);  // 1024 colour values a row, top row first
void write_png(const std::string& path, const machine::Vga& vga, int rows = machine::kScreenHeight);
void write_frame(const std::string& path, const machine::Vga& vga, int rows = machine::kScreenHeight);
void write_vram(const std::string& path, const machine::Vga& vga,
                uint32_t plane_bytes = machine::kPlaneBytes);  // plane 0 first, 128 KB each
// A 1024 x 768 page of one bit a pixel (128 bytes a row, bit 7 leftmost) as a
// 1-bit greyscale PNG: black where the bit is set, white elsewhere.
void write_page_png(const std::string& path, const std::vector<uint8_t>& bits);

// Numbered pictures of the screen as a session goes on, so that a user can
// step through it: DIR/frame-00001.png, frame-00002.png, ... and DIR/frames.txt,
// one line a frame naming the call it shows. A frame is written after every
// call that changed the displayed picture or, with `every` N > 0, after every
// Nth call (and after the last, so that the end is always shown). Frames an
// earlier run left in DIR are removed first; other files there are kept.
// finish() also writes DIR/index.html, a page that steps through the frames.
class FrameRecorder {
 public:
  // Starts from the picture `vga` shows now. Throws std::runtime_error when
  // DIR cannot be made or written.
  FrameRecorder(const std::string& dir, unsigned every, const machine::Vga& vga);

  // After each call; `label` says which call it was (file:line and the call).
  void after_call(const machine::Vga& vga, const std::string& label);
  // After the last call.
  void finish(const machine::Vga& vga);

  unsigned frames() const { return frames_; }
  const std::string& dir() const { return dir_; }

 private:
  void write(const machine::Vga& vga, const std::string& label);

  std::string dir_;
  unsigned every_;
  unsigned calls_ = 0;
  unsigned frames_ = 0;
  std::string pending_;         // the last call's label, while its picture is not yet written
  std::vector<uint8_t> shown_;  // the displayed bytes of the four planes at the last frame
  std::ofstream index_;
  std::vector<FramePageEntry> page_;
};

}  // namespace host
