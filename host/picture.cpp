/*
 * Turns the state of a machine::Vga into files: a palette PNG, raw colour values or the bytes of
 * its planes. write_png() and write_frame() both start from frame_bytes(), which asks for the
 * picture pixel by pixel, while write_vram() and the recorder's change test copy plane bytes
 * directly. FrameRecorder builds on write_png(): after_call() decides whether a call gets a frame,
 * write() numbers it and adds its line to frames.txt, and finish() must come last to write a frame
 * still owed.
 */
#include "host/picture.hpp"

#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <stdexcept>

namespace host {

// The index is the 4-bit colour value. Entries 8 to 15 are 0 to 7 with 0x55 added to each channel,
// except that 6 is brown (green 0x55, not 0xAA) while 14 is full yellow.
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

std::vector<uint8_t> frame_bytes(const machine::Vga& vga, int rows) {
  // One byte a pixel, row after row: pixel x = 5 of row 2 lands at 2 * 1024 + 5 = 2053.
  std::vector<uint8_t> frame(size_t{machine::kScreenWidth} * rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < machine::kScreenWidth; ++x)
      frame[size_t(y) * machine::kScreenWidth + x] = vga.pixel(x, y);
  return frame;
}

namespace {

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen() never reaches fclose().
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void write_png(const std::string& path, const machine::Vga& vga, int rows) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // png itself may be null here; libpng accepts that and does nothing.
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng: out of memory");
  }
  const std::vector<uint8_t> frame = frame_bytes(vga, rows);
  // libpng reports an error by jumping back to this setjmp(), which then returns non-zero. The
  // structs are freed by hand before the throw; the file is closed by its unique_ptr.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: cannot write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, machine::kScreenWidth, static_cast<png_uint_32>(rows), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  // Writes the chunks that come before the image data, so the header and the palette have to be
  // set by now.
  png_write_info(png, info);
  std::vector<uint8_t> row(machine::kScreenWidth / 2);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < machine::kScreenWidth; x += 2) {
      const size_t i = size_t(y) * machine::kScreenWidth + x;
      // Two pixels share a byte, the left one in the high four bits: colours 3 and 12 give 0x3C.
      row[x / 2] = static_cast<uint8_t>((frame[i] << 4) | frame[i + 1]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void write_frame(const std::string& path, const machine::Vga& vga, int rows) {
  write_file(path, frame_bytes(vga, rows));
}

void write_vram(const std::string& path, const machine::Vga& vga, uint32_t plane_bytes) {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * size_t{plane_bytes});
  // plane_bytes must not exceed the size of a plane, as the end of the range is not checked here.
  for (const auto& plane : vga.planes()) bytes.insert(bytes.end(), plane.begin(), plane.begin() + plane_bytes);
  write_file(path, bytes);
}

namespace {

constexpr size_t kShownBytes = size_t{machine::kScreenHeight} * machine::kRowBytes;

// The four planes' displayed bytes, rows 0 to 767.
std::vector<uint8_t> shown_bytes(const machine::Vga& vga) {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * kShownBytes);
  for (const auto& plane : vga.planes()) bytes.insert(bytes.end(), plane.begin(), plane.begin() + kShownBytes);
  return bytes;
}

}  // namespace

FrameRecorder::FrameRecorder(const std::string& dir, unsigned every, const machine::Vga& vga)
    : dir_(dir), every_(every), shown_(shown_bytes(vga)) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The error code keeps this from throwing; the test on the next line decides, so a directory
  // that already exists is fine.
  fs::create_directories(dir_, error);
  if (!fs::is_directory(dir_)) throw std::runtime_error("cannot make the frames directory " + dir_);
  // Five digits or more, because %05u in write() pads to five but grows past frame 99999.
  static const std::regex kFrameName("frame-[0-9]{5,}\\.png");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && std::regex_match(name, kFrameName)) fs::remove(entry.path());
  }
  const std::string index = (fs::path(dir_) / "frames.txt").string();
  index_.open(index, std::ios::trunc);
  if (!index_) throw std::runtime_error("cannot write " + index);
}

void FrameRecorder::write(const machine::Vga& vga, const std::string& label) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05u.png", ++frames_);
  write_png((std::filesystem::path(dir_) / name).string(), vga);
  index_ << name << "  " << label << "\n" << std::flush;
  // finish() passes pending_ itself as the label, so it may be cleared only after the label's last
  // use.
  pending_.clear();
  // Long sessions show how far they are, where someone watches.
  if (frames_ % 50 == 0 && isatty(STDERR_FILENO)) std::cerr << "\rvgw1024: " << frames_ << " frames" << std::flush;
}

void FrameRecorder::after_call(const machine::Vga& vga, const std::string& label) {
  ++calls_;
  if (every_ != 0) {
    // With every_ = 3, calls 3 and 6 are written at once; call 7 only leaves its label in
    // pending_, and finish() writes it if no call follows.
    if (calls_ % every_ == 0) write(vga, label);
    else pending_ = label;
    return;
  }
  std::vector<uint8_t> now = shown_bytes(vga);
  if (now == shown_) return;
  shown_ = std::move(now);
  write(vga, label);
}

void FrameRecorder::finish(const machine::Vga& vga) {
  if (!pending_.empty()) write(vga, pending_);
  if (frames_ >= 50 && isatty(STDERR_FILENO)) std::cerr << "\r";
}

}  // namespace host
