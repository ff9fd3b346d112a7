#include "host/backends/interrupt_injector.hpp"

#include <stdexcept>
#include <string>

#include "host/backends/memory_map.hpp"
#include "machine/machine.hpp"

namespace host {

bool valid_interrupt_stack_bytes(uint32_t bytes) {
  return bytes % 2 == 0 && bytes >= kMinInterruptStackBytes && bytes <= kMaxInterruptStackBytes;
}

std::vector<uint8_t> interrupt_handler_code(uint16_t stack_bytes) {
  if (!valid_interrupt_stack_bytes(stack_bytes)) {
    throw std::invalid_argument("an interrupt handler pushes an even number of bytes from " +
                                std::to_string(kMinInterruptStackBytes) + " to " +
                                std::to_string(kMaxInterruptStackBytes) + ", not " +
                                std::to_string(stack_bytes));
  }
  std::vector<uint8_t> code = {
      // A jump to the next instruction, as old handlers delay before port
      // I/O. It also ends the emulator's first block of the handler there:
      // the emulator retranslates the block it starts at, which is the
      // handler each time an interrupt is injected.
      0xEB, 0x00,        // jmp short $+2
      0x50,              // push ax
      0x52,              // push dx
      0xBA, 0xC4, 0x03,  // mov dx, 3C4h       the sequencer's index
      0xEC,              // in al, dx
      0x88, 0xC4,        // mov ah, al
      0xB0, 0x02,        // mov al, 2          another register: the map mask
      0xEE,              // out dx, al
      0x88, 0xE0,        // mov al, ah
      0xEE,              // out dx, al         the index as it was
      0xB2, 0xCE,        // mov dl, 0CEh       the graphics controller's index
      0xEC,              // in al, dx
      0x88, 0xC4,        // mov ah, al
      0xB0, 0x08,        // mov al, 8          another register: the bit mask
      0xEE,              // out dx, al
      0x88, 0xE0,        // mov al, ah
      0xEE,              // out dx, al
  };
  const uint16_t rest = static_cast<uint16_t>(stack_bytes - 4);
  for (uint16_t i = 0; i < rest / 32; ++i) code.insert(code.end(), {0x66, 0x60});  // pushad
  if (rest % 32 >= 16) code.push_back(0x60);                                       // pusha
  for (uint16_t i = 0; i < rest % 16 / 2; ++i) code.push_back(0x50);              // push ax
  if (rest != 0) {
    code.insert(code.end(), {0x81, 0xC4, static_cast<uint8_t>(rest), static_cast<uint8_t>(rest >> 8)});  // add sp, rest
  }
  code.insert(code.end(), {0x5A, 0x58, 0xCF});  // pop dx; pop ax; iret
  return code;
}

uint16_t install_interrupt_handler(machine::Memory& memory, uint16_t stack_bytes) {
  const std::vector<uint8_t> code = interrupt_handler_code(stack_bytes);
  const uint32_t base = machine::linear(kInterruptHandlerSegment, 0);
  if (base + code.size() > kInterruptHandlerEnd) throw std::logic_error("interrupt handler too long");
  for (size_t i = 0; i < code.size(); ++i) memory.write8(base + static_cast<uint32_t>(i), code[i]);
  memory.write16(4u * kInjectedVector, 0);
  memory.write16(4u * kInjectedVector + 2, kInterruptHandlerSegment);
  return static_cast<uint16_t>(code.size());
}

bool interrupt_memory(uint32_t address) {
  const uint32_t vector = 4u * kInjectedVector;
  return (address >= vector && address < vector + 4) ||
         (address >= machine::linear(kInterruptHandlerSegment, 0) && address < kInterruptHandlerEnd);
}

bool inhibits_interrupts(const uint8_t* bytes, unsigned count) {
  unsigned i = 0;
  // Segment, size and lock prefixes.
  while (i < count && (bytes[i] == 0x26 || bytes[i] == 0x2E || bytes[i] == 0x36 || bytes[i] == 0x3E ||
                       bytes[i] == 0x64 || bytes[i] == 0x65 || bytes[i] == 0x66 || bytes[i] == 0x67 ||
                       bytes[i] == 0xF0)) {
    ++i;
  }
  if (i >= count) return false;
  const uint8_t op = bytes[i];
  if (op == 0xFB || op == 0x17) return true;  // sti, pop ss
  return op == 0x8E && i + 1 < count && ((bytes[i + 1] >> 3) & 7) == 2;  // mov ss, r/m16
}

}  // namespace host
