// The adapter as VGWHOST uses it: the dump of both banks of the four planes
// through whichever way the driver maps them, and the text mode at the end.
#pragma once

#include <stdint.h>

namespace dos {

// Writes both 64 KB banks of each plane, plane 0 first (bank 0, then bank 1:
// 128 KB a plane), to a new file. `mode` is the driver's mode: 0x55 maps bank
// 1 for reading with the ATI bank register (at the port the video ROM's word
// at C000:0010 names), a VESA mode with its readable window (function 4F05h).
// Keeps the graphics controller's index, read map select and mode, and puts
// the bank mapping back.
bool dump_planes(const char* path, uint16_t mode);

// Clears all of video memory with the VESA BIOS's mode set (mode 0x104,
// without the "keep memory" bit), then puts back text mode 3, which writes
// only bank 0. Nothing happens without a VESA BIOS.
void clear_video_memory();

// Waits for a key.
void pause_for_key();

}  // namespace dos
