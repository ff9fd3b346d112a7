/*
 * Checks a driver image twice: on disk before DOS loads it, then in memory against the file once
 * it is loaded. The first pass takes sizes and table positions from the MZ header into ImageInfo,
 * and the second relies on those numbers, so check_image must have returned true first. The two
 * path functions open the file, hand the handle to a helper and close it whichever way the helper
 * ends. A check that fails puts its reason in the text sink, and nothing later is examined.
 */
#include "dos/image_check.hpp"

#include "dos/dos_api.hpp"

namespace dos {

namespace {

constexpr uint32_t kPageBytes = 512;
constexpr uint16_t kFixedHeaderBytes = 0x1C;

// Reads a little-endian word; the caller makes sure that b[at + 1] is still inside the buffer.
uint16_t word_at(const uint8_t* b, unsigned at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Reads exactly n bytes at position `at` of the file.
bool read_at(uint16_t handle, uint32_t at, void* out, uint16_t n) {
  // Each read seeks from the start of the file, so callers may jump between header, table and
  // image in any order.
  if (seek(handle, 0, at) < 0) return false;
  const Reply r = read_file(handle, out, n);
  // At the end of the file DOS reports success with a smaller count, so the count has to be
  // compared as well.
  return !r.failed && r.ax == n;
}

bool check_open_file(uint16_t handle, ImageInfo& info, TextSink& why) {
  // Moving 0 bytes from the end (whence 2) returns the file's size. Sizes of 2 GB and more come
  // back negative and are refused here.
  const int32_t end = seek(handle, 2, 0);
  if (end < 0) {
    why.put("cannot find the file's size");
    return false;
  }
  const uint32_t file_size = static_cast<uint32_t>(end);
  uint8_t h[kFixedHeaderBytes];
  if (file_size < kFixedHeaderBytes || !read_at(handle, 0, h, kFixedHeaderBytes)) {
    why.put("too short for an MZ header (");
    why.put_decimal(file_size);
    why.put(" bytes)");
    return false;
  }
  const uint16_t signature = word_at(h, 0);
  // The bytes "MZ" read as a little-endian word give 0x5A4D; the swapped form "ZM" is accepted
  // too.
  if (signature != 0x5A4D && signature != 0x4D5A) {
    why.put("not an MZ executable (signature 0x");
    why.put_hex4(signature);
    why.put(")");
    return false;
  }
  const uint16_t last_page = word_at(h, 2), pages = word_at(h, 4);
  const uint16_t relocations = word_at(h, 6), header_paragraphs = word_at(h, 8);
  const uint16_t table = word_at(h, 0x18);
  // A last-page count of 0 means that the last page is full, so 512 never occurs in a valid
  // header. Zero pages would let the subtraction below wrap.
  if (last_page >= kPageBytes || pages == 0) {
    why.put("bad size fields (");
    why.put_decimal(pages);
    why.put(" pages, ");
    why.put_decimal(last_page);
    why.put(" bytes in the last)");
    return false;
  }
  uint32_t image_bytes = static_cast<uint32_t>(pages) * kPageBytes;
  // With 3 pages and 100 bytes in the last, 1536 - (512 - 100) gives 1124 bytes.
  if (last_page != 0) image_bytes -= kPageBytes - last_page;
  const uint32_t header_bytes = static_cast<uint32_t>(header_paragraphs) * 16;
  // The upper bound keeps the subtraction for load_bytes from wrapping below zero.
  if (header_bytes < kFixedHeaderBytes || header_bytes > image_bytes) {
    why.put("header of ");
    why.put_decimal(header_bytes);
    why.put(" bytes does not fit the ");
    why.put_decimal(image_bytes);
    why.put("-byte file its size fields give");
    return false;
  }
  info.load_bytes = image_bytes - header_bytes;
  // (0x1000 - 0x40) * 16 is 64,512 bytes: the slack paragraphs come out of the 64 KB, so image and
  // slack together never exceed one segment.
  const uint32_t max_load =
      static_cast<uint32_t>(kImageBlockMaxParagraphs - kImageSlackParagraphs) * 16;
  if (info.load_bytes > max_load) {
    why.put("load image of ");
    why.put_decimal(info.load_bytes);
    why.put(" bytes does not fit its block of ");
    why.put_decimal(max_load);
    why.put(" bytes");
    return false;
  }
  // Only a shorter file is refused; bytes after the image that the header describes are allowed.
  if (file_size < image_bytes) {
    why.put("truncated: the size fields give ");
    why.put_decimal(image_bytes);
    why.put(" bytes, the file has ");
    why.put_decimal(file_size);
    return false;
  }
  // Rounds up to whole paragraphs: 100 bytes take 7, and the block then has 7 + 64 = 71.
  info.load_paragraphs = static_cast<uint16_t>((info.load_bytes + 15) / 16);
  info.block_paragraphs = static_cast<uint16_t>(info.load_paragraphs + kImageSlackParagraphs);
  info.relocations = relocations;
  info.header_bytes = static_cast<uint16_t>(header_bytes);
  info.table_offset = table;
  // With no relocations the table offset is not looked at, whatever it holds.
  if (relocations != 0 && static_cast<uint32_t>(table) + 4u * relocations > file_size) {
    why.put("relocation table of ");
    why.put_decimal(relocations);
    why.put(" items at 0x");
    why.put_hex4(table);
    why.put(" runs past the end of the file");
    return false;
  }
  // The items, a few at a time.
  uint8_t items[64];
  // 64 bytes hold 16 items of 4 bytes; 40 relocations are read as 16, 16 and 8.
  for (uint16_t i = 0; i < relocations; i += 16) {
    const uint16_t n = static_cast<uint16_t>(relocations - i < 16 ? relocations - i : 16);
    if (!read_at(handle, table + 4u * i, items, static_cast<uint16_t>(4 * n))) {
      why.put("cannot read the relocation table");
      return false;
    }
    for (uint16_t k = 0; k < n; ++k) {
      const uint16_t offset = word_at(items, 4 * k), segment = word_at(items, 4 * k + 2);
      // The relocated word is two bytes long and must lie inside whole: in a 100-byte image,
      // offset 98 passes and 99 does not. The sum is made in 32 bits, so a large segment cannot
      // wrap into range.
      if (static_cast<uint32_t>(segment) * 16 + offset + 2 > info.load_bytes) {
        why.put("relocation item ");
        why.put_decimal(i + k);
        why.put(" at ");
        why.put_far(segment, offset);
        why.put(" lies outside the ");
        why.put_decimal(info.load_bytes);
        why.put("-byte load image");
        return false;
      }
    }
  }
  return true;
}

bool check_open_relocated(uint16_t handle, const ImageInfo& info, uint16_t load, TextSink& why) {
  for (uint16_t i = 0; i < info.relocations; ++i) {
    uint8_t item[4], word[2];
    if (!read_at(handle, info.table_offset + 4u * i, item, 4)) {
      why.put("cannot read the relocation table");
      return false;
    }
    const uint16_t offset = word_at(item, 0), segment = word_at(item, 2);
    // The item's address is relative to the load image, which starts in the file right after the
    // header.
    const uint32_t at = static_cast<uint32_t>(segment) * 16 + offset;
    if (!read_at(handle, info.header_bytes + at, word, 2)) {
      why.put("cannot read the load image");
      return false;
    }
    // Splits the linear address into a paragraph and an offset of 0 to 15: 0x123 is read at load +
    // 0x12, offset 3.
    const uint16_t in_memory =
        peek16(static_cast<uint16_t>(load + (at >> 4)), static_cast<uint16_t>(at & 15));
    // The loader adds the segment modulo 65536, so the expected sum is cut to 16 bits as well.
    if (in_memory != static_cast<uint16_t>(word_at(word, 0) + load)) {
      why.put("relocation item ");
      why.put_decimal(i);
      why.put(" at ");
      why.put_far(segment, offset);
      why.put(" holds ");
      why.put_hex4(in_memory);
      why.put(", not ");
      why.put_hex4(static_cast<uint16_t>(word_at(word, 0) + load));
      return false;
    }
  }
  return true;
}

}  // namespace

bool check_relocated(const char* path, const ImageInfo& info, uint16_t segment, TextSink& why) {
  const Reply r = open_file(path, 0);
  if (r.failed) {
    why.put("cannot open it again");
    return false;
  }
  const bool ok = check_open_relocated(r.ax, info, segment, why);
  close_file(r.ax);
  return ok;
}

// Some fields of `info` are filled before the relocation items are checked, so its contents count
// only when this returns true.
bool check_image(const char* path, ImageInfo& info, TextSink& why) {
  const Reply r = open_file(path, 0);
  if (r.failed) {
    why.put("cannot open it (DOS error ");
    why.put_decimal(r.ax);
    why.put(")");
    return false;
  }
  const bool ok = check_open_file(r.ax, info, why);
  close_file(r.ax);
  return ok;
}

}  // namespace dos
