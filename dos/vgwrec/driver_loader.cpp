/*
 * Looks up variables in the environment of the current PSP, and loads an MZ file as an overlay
 * into a block allocated for it. load_driver reads the header only to size that block and closes
 * the file before the overlay load, which takes the path again. On failure it leaves an error code
 * and the start of a message in LoadedDriver.
 */
#include "dos/vgwrec/driver_loader.hpp"

#include "dos/dos_api.hpp"

extern "C" uint32_t vgwrec_load_overlay(const char* path, const uint16_t* params);

namespace vgwrec {

namespace {

constexpr uint16_t kErrorBadFormat = 0x0B;  // DOS's "invalid format"

uint16_t current_psp() {
  uint16_t bx;
  asm volatile("int $0x21" : "=b"(bx) : "a"(static_cast<uint16_t>(0x6200)) : "memory");
  return bx;
}

}  // namespace

bool find_environment(const char* name, char (&out)[kPathBytes]) {
  const uint16_t env = dos::peek16(current_psp(), 0x2C);
  if (env == 0) return false;
  // NAME=value strings, each zero-terminated; an empty string ends them. An
  // environment is at most 32 KB.
  uint16_t at = 0;
  while (at < 0x8000 && dos::peek8(env, at) != 0) {
    uint16_t i = 0;
    while (name[i] != 0 &&
           dos::peek8(env, static_cast<uint16_t>(at + i)) == static_cast<uint8_t>(name[i]))
      ++i;
    // The '=' must follow at once, so that a search for LOG does not stop at LOGS=.
    const bool match = name[i] == 0 && dos::peek8(env, static_cast<uint16_t>(at + i)) == '=';
    if (match) {
      uint16_t from = static_cast<uint16_t>(at + i + 1), n = 0;
      for (; n < kPathBytes; ++n) {
        const uint8_t c = dos::peek8(env, static_cast<uint16_t>(from + n));
        out[n] = static_cast<char>(c);
        if (c == 0) return n != 0;
      }
      // No zero within kPathBytes: a value fits with at most 127 characters.
      out[0] = 0;
      return false;
    }
    while (at < 0x8000 && dos::peek8(env, at) != 0) ++at;
    ++at;
  }
  return false;
}

bool load_driver(const char* path, LoadedDriver& out) {
  const dos::Reply opened = dos::open_file(path, 0);
  if (opened.failed) {
    out.dos_error = opened.ax;
    out.step = "cannot open ";
    return false;
  }
  uint8_t h[28];
  const dos::Reply got = dos::read_file(opened.ax, h, sizeof h);
  dos::close_file(opened.ax);
  auto word = [&](unsigned i) { return static_cast<uint16_t>(h[i] | (h[i + 1] << 8)); };
  if (got.failed || got.ax != sizeof h ||
      !((h[0] == 'M' && h[1] == 'Z') || (h[0] == 'Z' && h[1] == 'M'))) {
    out.dos_error = got.failed ? got.ax : kErrorBadFormat;
    out.step = "not an MZ image: ";
    return false;
  }
  // The load image: the file as its size fields give it, less the header.
  const uint16_t last = word(2), pages = word(4), header = word(8), min_extra = word(10);
  uint32_t bytes = static_cast<uint32_t>(pages) * 512;
  // A nonzero last is the bytes used in the final page: pages 3 and last 100 give 1536 - 412 =
  // 1124.
  if (last != 0) bytes -= 512 - (last & 511);
  const uint32_t header_bytes = static_cast<uint32_t>(header) * 16;
  // With pages 0 the subtraction above can wrap to a huge size, so pages is tested by itself.
  if (pages == 0 || bytes <= header_bytes) {
    out.dos_error = kErrorBadFormat;
    out.step = "not an MZ image: ";
    return false;
  }
  // Rounded up to whole paragraphs: 1092 image bytes take 69, before min_extra.
  const uint32_t paragraphs = (bytes - header_bytes + 15) / 16 + min_extra;
  if (paragraphs > 0xFFFF) {
    out.dos_error = 8;
    out.step = "no memory for ";
    return false;
  }
  const dos::Reply block = dos::allocate(static_cast<uint16_t>(paragraphs));
  if (block.failed) {
    out.dos_error = block.ax;
    out.step = "no memory for ";
    return false;
  }
  // Load segment and relocation factor are the same, so the image's relocated segments point into
  // this block.
  const uint16_t params[2] = {block.ax, block.ax};
  if (const uint32_t error = vgwrec_load_overlay(path, params); error != 0) {
    dos::free_block(block.ax);
    out.dos_error = static_cast<uint16_t>(error);
    out.step = "DOS cannot load ";
    return false;
  }
  out.segment = block.ax;
  return true;
}

}  // namespace vgwrec
