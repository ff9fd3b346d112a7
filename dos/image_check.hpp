// The checks VGWHOST makes on a driver image before it lets DOS load it: an
// MZ signature, a header that the file holds, a load image that fits the
// block VGWHOST gives it, and every relocation item inside the load image.
#pragma once

#include <stdint.h>

#include "dos/text_file.hpp"

namespace dos {

// The block for the image: its load size and this many paragraphs more, at
// most one 64 KB segment (a driver is one segment).
inline constexpr uint16_t kImageSlackParagraphs = 0x40;
inline constexpr uint16_t kImageBlockMaxParagraphs = 0x1000;

struct ImageInfo {
  uint32_t load_bytes = 0;
  uint16_t load_paragraphs = 0;
  uint16_t block_paragraphs = 0;  // the block VGWHOST allocates for it
  uint16_t relocations = 0;
  uint16_t header_bytes = 0;
  uint16_t table_offset = 0;  // of the relocation table in the file
};

// Reads the file's header and relocation table. On a fault writes the reason
// to `why` (one line, no end of line) and returns false.
bool check_image(const char* path, ImageInfo& info, TextSink& why);

// After DOS loaded the image at `segment` relocated by `segment`: every
// relocated word must hold its value in the file plus the segment.
bool check_relocated(const char* path, const ImageInfo& info, uint16_t segment, TextSink& why);

}  // namespace dos
