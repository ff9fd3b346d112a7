// The whole modelled PC the driver runs on: memory, guard, VGA, DOS, BIOS.
#pragma once

#include <cstddef>

#include "machine/bios.hpp"
#include "machine/dos.hpp"
#include "machine/dos_files.hpp"
#include "machine/guard.hpp"
#include "machine/memory.hpp"
#include "machine/vga.hpp"

namespace machine {

struct Machine {
  Memory memory;
  Guard guard;
  Vga vga{&guard};
  Dos dos{memory, &guard};
  DosFiles files{memory};
  Bios bios{memory, vga};

  // As with the address space, the machine freed last (half a megabyte of
  // video memory) is kept for the next one.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

}  // namespace machine
