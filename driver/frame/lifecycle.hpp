// Taking the display in and out of service: the driver's two DOS blocks, the
// switch to the frame's mode (0x55, or VESA mode 0x104) and back, and the clearing of video memory.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline constexpr uint16_t kScratchParagraphs = 0x400;  // 16 KB
inline constexpr uint16_t kRomExtPortOffset = 0x0010;
inline constexpr uint8_t kStatusNoTable = 8;

uint16_t open_display(hw::FarPtr scratch_seg, uint16_t max_scale, hw::FarPtr status);
void close_display();
uint16_t alloc_buffers(hw::FarPtr scratch_seg, uint16_t max_scale, hw::FarPtr status);
void free_buffers();

// Reserves n paragraphs at the top of the largest free area; 0 with the DOS
// error in `error` on failure.
inline uint16_t allocate_high(uint16_t n, uint16_t& error) { return hw::allocate_high(n, error); }

}  // namespace vgw
