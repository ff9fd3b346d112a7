// DOS's memory as VGWHOST checks it around a script: the chain of
// memory-control blocks and the free memory.
#pragma once

#include <stdint.h>

#include "dos/text_file.hpp"

namespace dos {

struct ChainReport {
  bool intact = false;
  uint16_t blocks = 0;
  uint16_t end = 0;         // the paragraph after the last block
  uint16_t bad_mcb = 0;     // when not intact: the control block at fault
  uint32_t free_total = 0;  // paragraphs in free blocks
};

// Walks the chain from DOS's first control block: every block 'M' or 'Z', no
// block past the first megabyte, a 'Z' within 4,096 blocks.
ChainReport walk_chain();

struct FreeMemory {
  uint16_t largest = 0;  // as DOS reports it to a request it must refuse
  uint32_t total = 0;    // the free blocks of the chain, after that request
};

// Asks DOS first (DOS joins neighbouring free blocks as it searches), then
// adds up the chain.
FreeMemory measure_free();

}  // namespace dos
