// Builds the bytes of a small MZ file around a load image, for the loader's tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vgwtest {

struct MzLayout {
  std::vector<uint8_t> image;
  std::vector<std::pair<uint16_t, uint16_t>> relocations;  // (offset, segment)
  uint16_t ss = 0, sp = 0, ip = 0, cs = 0;
  uint16_t min_extra = 0, max_extra = 0xFFFF;
};

inline void put_word(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A header of whole paragraphs holding the fixed fields and the relocation
// table at 0x1C, then the load image.
inline std::vector<uint8_t> build_mz(const MzLayout& layout) {
  const size_t table_end = 0x1C + 4 * layout.relocations.size();
  const size_t header = (table_end + 15) / 16 * 16;
  std::vector<uint8_t> bytes(header, 0);
  bytes.insert(bytes.end(), layout.image.begin(), layout.image.end());
  const size_t size = bytes.size();
  put_word(bytes, 0x00, 0x5A4D);
  put_word(bytes, 0x02, static_cast<uint16_t>(size % 512));
  put_word(bytes, 0x04, static_cast<uint16_t>((size + 511) / 512));
  put_word(bytes, 0x06, static_cast<uint16_t>(layout.relocations.size()));
  put_word(bytes, 0x08, static_cast<uint16_t>(header / 16));
  put_word(bytes, 0x0A, layout.min_extra);
  put_word(bytes, 0x0C, layout.max_extra);
  put_word(bytes, 0x0E, layout.ss);
  put_word(bytes, 0x10, layout.sp);
  put_word(bytes, 0x14, layout.ip);
  put_word(bytes, 0x16, layout.cs);
  put_word(bytes, 0x18, 0x1C);
  for (size_t i = 0; i < layout.relocations.size(); ++i) {
    put_word(bytes, 0x1C + 4 * i, layout.relocations[i].first);
    put_word(bytes, 0x1E + 4 * i, layout.relocations[i].second);
  }
  return bytes;
}

}  // namespace vgwtest
