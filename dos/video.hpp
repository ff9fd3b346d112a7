// The adapter as VGWHOST uses it: a VESA mode that can stand in for mode
// 0x55, the dump of the four planes, and the text mode at the end.
#pragma once

#include <stdint.h>

namespace dos {

// The first VESA mode of 1024 x 768 pixels in four planes of 128 bytes a row,
// seen through a readable and writable 64 KB window at A000: the layout of
// bank 0 of mode 0x55. 0 when the BIOS offers none.
uint16_t find_planar_1024_mode();

// Writes bank 0 of each plane, plane 0 first, 64 KB each, to a new file.
// Keeps the graphics controller's index, read map select and mode.
bool dump_planes(const char* path);

// Waits for a key.
void pause_for_key();

}  // namespace dos
