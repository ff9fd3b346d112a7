/*
 * Writes screen pictures, plane dumps and one-bit pages to files, and records a session as
 * numbered frames. write_png() and write_page_png() share write_screen_png(), which does all the
 * libpng work and calls back for the bytes of each row. FrameRecorder keeps the displayed bytes of
 * the last frame in shown_ to detect a change, and collects an entry for each frame in page_.
 * after_call() follows each call, and finish() comes once at the end, since it writes both the
 * frame still owed and the HTML page.
 */
#include "host/pictures/picture.hpp"

#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace host {

// write_png() copies these entries in order into the PNG's palette, so a pixel's colour value
// serves unchanged as its palette index.
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

std::vector<uint8_t> frame_bytes(const machine::Vga& vga, int rows) {
  // Row y starts at y * 1024, so the first pixel of row 3 is byte 3072.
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

// Closes the file however write_screen_png() is left, by return or by throw.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

namespace {

// A PNG 1024 pixels wide and `rows` high of `bit_depth` bits a pixel, each
// row's bytes filled by `fill_row` (row number, the row's bytes).
void write_screen_png(const std::string& path, int rows, int bit_depth, int colour_type,
                      const std::vector<png_color>& palette,
                      const std::function<void(int, std::vector<uint8_t>&)>& fill_row) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // Reached when either struct could not be made; if png is the null one, libpng has nothing to
    // free.
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng: out of memory");
  }
  // 512 bytes at 4 bits a pixel, 128 at 1 bit. The buffer is made before setjmp(), so a jump back
  // out of libpng does not skip its destructor.
  std::vector<uint8_t> row(size_t{machine::kScreenWidth} * bit_depth / 8);
  // Returns 0 at first; an error in a libpng call further down jumps back here with a non-zero
  // value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: cannot write " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, machine::kScreenWidth, static_cast<png_uint_32>(rows), bit_depth,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Greyscale images come with an empty palette, since PNG forbids a palette chunk in them.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < rows; ++y) {
    // The same buffer serves for each row, so fill_row has to set all of its bytes or the previous
    // row shows through.
    fill_row(y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace

void write_png(const std::string& path, const machine::Vga& vga, int rows) {
  const std::vector<uint8_t> frame = frame_bytes(vga, rows);
  std::vector<png_color> palette;
  for (const Rgb& c : kVgaPalette) palette.push_back({c.r, c.g, c.b});
  write_screen_png(path, rows, 4, PNG_COLOR_TYPE_PALETTE, palette,
                   [&](int y, std::vector<uint8_t>& row) {
                     for (int x = 0; x < machine::kScreenWidth; x += 2) {
                       const size_t i = size_t(y) * machine::kScreenWidth + x;
                       // PNG puts the leftmost pixel in the high bits: colours 1 and 15 make the
                       // byte 0x1F.
                       row[x / 2] = static_cast<uint8_t>((frame[i] << 4) | frame[i + 1]);
                     }
                   });
}

void write_page_png(const std::string& path, const std::vector<uint8_t>& bits) {
  const size_t row_bytes = machine::kScreenWidth / 8;
  // The row callback below indexes bits without a check, so the size must be exactly 128 * 768 =
  // 98304 bytes.
  if (bits.size() != row_bytes * machine::kScreenHeight) {
    throw std::invalid_argument("a page is " + std::to_string(row_bytes * machine::kScreenHeight) +
                                " bytes, given " + std::to_string(bits.size()));
  }
  // In 1-bit greyscale 0 is black: a printed (set) bit is written as 0.
  write_screen_png(path, machine::kScreenHeight, 1, PNG_COLOR_TYPE_GRAY, {},
                   [&](int y, std::vector<uint8_t>& row) {
                     // For example 0xF0, four printed pixels and then four blank ones, becomes
                     // 0x0F. The cast drops the upper bits that ~ sets after promotion to int.
                     for (size_t k = 0; k < row_bytes; ++k)
                       row[k] = static_cast<uint8_t>(~bits[y * row_bytes + k]);
                   });
}

void write_frame(const std::string& path, const machine::Vga& vga, int rows) {
  write_file(path, frame_bytes(vga, rows));
}

void write_vram(const std::string& path, const machine::Vga& vga, uint32_t plane_bytes) {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * size_t{plane_bytes});
  // Planes follow each other without padding: plane p starts at p * plane_bytes in the file.
  // plane_bytes may be at most the size of a plane.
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

// "frame-" and at least five digits, then ".png": the names write() gives.
bool is_frame_name(const std::string& name) {
  const std::string head = "frame-", tail = ".png";
  // The shortest name, frame-00001.png, has 6 + 5 + 4 = 15 characters. Testing this first also
  // keeps the subtractions below from wrapping.
  if (name.size() < head.size() + 5 + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
  for (size_t i = head.size(); i < name.size() - tail.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

// shown_ starts as the present picture, so with every_ at 0 the first calls give no frame until
// one of them changes the display.
FrameRecorder::FrameRecorder(const std::string& dir, unsigned every, const machine::Vga& vga)
    : dir_(dir), every_(every), shown_(shown_bytes(vga)) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(dir_, error);
  if (!fs::is_directory(dir_)) throw std::runtime_error("cannot make the frames directory " + dir_);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    // Only regular files with a frame's name go, so numbers from a longer earlier run cannot mix
    // with the new ones.
    if (entry.is_regular_file() && is_frame_name(name)) fs::remove(entry.path());
  }
  const std::string index = (fs::path(dir_) / "frames.txt").string();
  index_.open(index, std::ios::trunc);
  if (!index_) throw std::runtime_error("cannot write " + index);
}

void FrameRecorder::write(const machine::Vga& vga, const std::string& label) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05u.png", ++frames_);
  write_png((std::filesystem::path(dir_) / name).string(), vga);
  // Flushed for each frame, so frames.txt keeps up with the pictures even while the session is
  // still running.
  index_ << name << "  " << label << "\n" << std::flush;
  // The label is "FILE:LINE  CALL WORDS...".
  const size_t gap = label.find("  ");
  // A label "a.txt:12  fill 3" splits into "a.txt:12" and "fill 3". Without a double space, gap is
  // npos: the whole label becomes the place and the call stays empty.
  page_.push_back(FramePageEntry{name, label.substr(0, gap),
                                 gap == std::string::npos ? "" : label.substr(gap + 2)});
  // Must stay after the last use of label, which is a reference to pending_ itself when finish()
  // calls.
  pending_.clear();
  // Long sessions show how far they are, where someone watches.
  if (frames_ % 50 == 0 && isatty(STDERR_FILENO)) std::cerr << "\rvgw1024: " << frames_ << " frames" << std::flush;
}

void FrameRecorder::after_call(const machine::Vga& vga, const std::string& label) {
  ++calls_;
  if (every_ != 0) {
    // With every_ = 10 and 25 calls, frames follow calls 10 and 20, and finish() adds one for call
    // 25.
    if (calls_ % every_ == 0) write(vga, label);
    else pending_ = label;
    return;
  }
  std::vector<uint8_t> now = shown_bytes(vga);
  // Only displayed bytes are compared, so a call that draws elsewhere in video memory gives no
  // frame.
  if (now == shown_) return;
  shown_ = std::move(now);
  write(vga, label);
}

void FrameRecorder::finish(const machine::Vga& vga) {
  if (!pending_.empty()) write(vga, pending_);
  // Comes after the pending frame, which adds the last entry to page_.
  write_frames_page(dir_, page_);
  // Returns to the start of the progress line, which first appears at frame 50.
  if (frames_ >= 50 && isatty(STDERR_FILENO)) std::cerr << "\r";
}

}  // namespace host
