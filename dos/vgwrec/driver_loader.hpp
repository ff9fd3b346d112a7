// What VGWREC needs of DOS to stand in the driver's place: the host's
// environment, and the real driver loaded into a block of its own.
#pragma once

#include <stdint.h>

namespace vgwrec {

inline constexpr uint16_t kPathBytes = 128;

// Copies the value of NAME from the environment of the current program (the
// host, whose PSP DOS function 62h names) into `out`, zero-terminated; false
// when the host's environment has no such variable or its value does not
// fit.
bool find_environment(const char* name, char (&out)[kPathBytes]);

struct LoadedDriver {
  uint16_t segment = 0;    // its block, its first paragraph the image's first
  uint16_t dos_error = 0;  // on failure: DOS's error code, or 0x0B for a file that is no MZ image
  const char* step = "";   // on failure: what did not work
};

// Reads the MZ header of the file at `path`, allocates a block for its load
// image and the extra memory it asks for at least, and has DOS load it there
// as an overlay (4B03h), relocated to the block. On failure frees what it
// took and returns false.
bool load_driver(const char* path, LoadedDriver& out);

}  // namespace vgwrec
