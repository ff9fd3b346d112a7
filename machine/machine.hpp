// The whole modelled PC the driver runs on: memory, guard, VGA, DOS, BIOS.
#pragma once

#include "machine/bios.hpp"
#include "machine/dos.hpp"
#include "machine/guard.hpp"
#include "machine/memory.hpp"
#include "machine/vga.hpp"

namespace machine {

struct Machine {
  Memory memory;
  Guard guard;
  Vga vga{&guard};
  Dos dos{memory, &guard};
  Bios bios{memory, vga};
};

}  // namespace machine
