// Where things live in the modelled PC, for both backends.
#pragma once

#include <cstdint>

namespace host {

// 0000-03FF interrupt vectors, 0400-04FF BIOS data, then DOS's own data.
inline constexpr uint16_t kArenaFirstMcb = 0x0100;  // first memory-control block
// The first paragraph past DOS's arena. The last paragraph of the 640 KB is
// not DOS memory: DOS keeps it for the control block that links the upper
// memory blocks (DOSBox reserves it even with UMBs off), so the blocks the
// driver places at the top of memory end at 9FFE.
inline constexpr uint16_t kArenaEnd = 0x9FFF;
inline constexpr uint16_t kHostPsp = 0x0101;        // owner stamped on the host's blocks
// The host's PSP, as DOS function 62h names it, and its environment block
// (NAME=value strings, an empty one after the last). The host keeps call-script
// data from the bottom of its own block, so both lie in DOS's own data below
// the arena; a session writes them only when it is given an environment.
inline constexpr uint16_t kHostPspSegment = 0x0060;
inline constexpr uint16_t kHostEnvironmentSegment = 0x0070;
inline constexpr uint16_t kHostEnvironmentBytes = 0x0400;  // up to the interrupt handler's place
// The host's own block: its stack at the top, call-script data from the bottom.
inline constexpr uint16_t kHostBlockParagraphs = 0x1000;  // 64 KB
inline constexpr uint16_t kHostStackBytes = 0x1000;
// The default paragraph at which the host loads the image (just after its own block).
inline constexpr uint16_t kDefaultLoadParagraph = kArenaFirstMcb + 1 + kHostBlockParagraphs + 1;
// The host gives the image this many paragraphs beyond its load size; the
// driver shrinks the block back on the resize path of driver_entry.
inline constexpr uint16_t kImageBlockSlack = 0x40;
// The first bytes of the host's block hold the emulated backend's return trap
// (a HLT at offset 0 that every far call returns to); the host keeps them free.
inline constexpr uint16_t kHostTrapOffset = 0x0000;
inline constexpr uint16_t kHostTrapBytes = 16;
// The injected interrupts' handler (host/backends/interrupt_injector.hpp), in DOS's
// own memory below the arena, where a resident handler or the BIOS's would be.
inline constexpr uint16_t kInterruptHandlerSegment = 0x00B0;  // past the environment
inline constexpr uint32_t kInterruptHandlerEnd = 0x1000;
// The image's private stack: it ends at the MZ header's SP and is this long.
inline constexpr uint16_t kPrivateStackBytes = 1024;

}  // namespace host
