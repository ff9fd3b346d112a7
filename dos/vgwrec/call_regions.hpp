// The host memory each operation reads through its far pointers, and what it
// hands back through them: the parts of a call the recording must hold for
// the call to be made again elsewhere.
#pragma once

#include <stdint.h>

namespace vgwrec {

struct Region {
  uint16_t offset;
  uint16_t segment;
  uint16_t length;  // bytes from offset, which wraps within the segment
};

inline constexpr uint8_t kMaxRegions = 4;

// Before the call: counted strings (the length byte and the characters; the
// byte behind an empty one, which makes it the stroke-text escape),
// zero-terminated strings up to their zero or their limit, bitmaps, point
// lists up to their count or their (0, 0) end. `words` in push order.
uint8_t regions_read(uint8_t slot, const uint16_t* words, Region (&out)[kMaxRegions]);

// After the call: the ScratchBuffer segment word and the status byte, the
// extents, the read-back descriptor and the bitmap it points to.
uint8_t regions_returned(uint8_t slot, const uint16_t* words, Region (&out)[kMaxRegions]);

}  // namespace vgwrec
