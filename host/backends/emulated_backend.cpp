/*
 * Runs a real-mode driver image inside Unicorn and checks how each call treats the stacks, memory
 * and registers. run builds the host's far call, loads marker values into the registers and starts
 * the engine; the callbacks in EmulatedHooks then count and charge instructions, answer DOS and
 * video BIOS interrupts, and pass ports and the video window to the machine. A callback reports
 * trouble by storing a message through fault, which stops the engine, and run turns it into a
 * DriverFault afterwards. Tracing goes block by block normally and instruction by instruction
 * while interrupts are injected. load must come before a call.
 */
#include "host/backends/emulated_backend.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "frame/dispatch.hpp"
#include "host/backends/interrupt_injector.hpp"
#include "host/backends/memory_map.hpp"
#include "host/backends/operations.hpp"
#include "host/backends/unicorn_page_collection.hpp"

namespace host {
namespace {

// The driver sees ordinary memory from 0 to 9FFFF, the video window from A0000 to AFFFF and
// read-only ROM from C0000 to C7FFF. Anything else, B0000 to BFFFF included, is unmapped and an
// access there faults.
constexpr uint32_t kConventionalEnd = 0xA0000;
constexpr uint32_t kWindowBase = 0xA0000;
constexpr uint32_t kWindowBytes = 0x10000;
constexpr uint32_t kRomBase = 0xC0000;
constexpr uint32_t kRomBytes = 0x8000;
constexpr uint8_t kHlt = 0xF4;
constexpr uint32_t kCarry = 0x0001;
constexpr uint32_t kTrap = 0x0100;
constexpr uint32_t kInterruptEnable = 0x0200;
constexpr uint32_t kDirection = 0x0400;

// What the host holds in its registers when it calls: values that show at
// once when the driver fails to keep one, segment registers that point into
// the unmapped hole at B0000 so that a driver which forgets to load its own
// faults, upper halves that break 32-bit addressing if left in place, the
// direction flag set so that the driver must clear it before a string move,
// and interrupts enabled, as a host runs.
constexpr uint32_t kHostEax = 0xEAA50A0A;
constexpr uint32_t kHostEbx = 0xEBB50B0B;
constexpr uint32_t kHostEcx = 0xECC50C0C;
constexpr uint32_t kHostEdx = 0xEDD50D0D;
constexpr uint32_t kHostEsi = 0xE5150505;
constexpr uint32_t kHostEdi = 0xED150D0D;
constexpr uint32_t kHostEbp = 0xEB050B0B;
// Only the upper half is a marker: run puts the host's real SP in the lower one.
constexpr uint32_t kHostEspHigh = 0xE5E50000;
constexpr uint16_t kHostDs = 0xB000;
constexpr uint16_t kHostEs = 0xB100;
constexpr uint16_t kHostFs = 0xB200;
constexpr uint16_t kHostGs = 0xB300;
// Comes to 0602h. Bit 1 of the flags register always reads as 1, so it is set here too, or the
// comparison of EFLAGS after the call would find a difference.
constexpr uint32_t kHostEflags = 0x0002 | kInterruptEnable | kDirection;

// digits is a minimum, filled up with zeros: 2Fh with 4 digits gives 002F, and a value that needs
// more digits is printed whole.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Numbers without a name here, those of software interrupts among them, come out by number: 33h
// gives "unhandled interrupt 33h".
std::string exception_name(uint32_t number) {
  switch (number) {
    case 0:
      return "divide error";
    case 1:
      return "debug exception";
    case 3:
      return "breakpoint (INT 3)";
    case 4:
      return "overflow (INTO)";
    case 5:
      return "bound range exceeded";
    case 6:
      return "invalid opcode";
    case 7:
      return "coprocessor not available";
    case 8:
      return "double fault";
    case 12:
      return "stack fault";
    case 13:
      return "general protection fault";
    default:
      return "unhandled interrupt " + hex(number, 2) + "h";
  }
}

std::string access_name(uc_mem_type type) {
  switch (type) {
    case UC_MEM_READ_UNMAPPED:
      return "unmapped read";
    case UC_MEM_WRITE_UNMAPPED:
      return "unmapped write";
    case UC_MEM_FETCH_UNMAPPED:
      return "fetch from unmapped memory";
    case UC_MEM_WRITE_PROT:
      return "write to read-only memory";
    case UC_MEM_READ_PROT:
      return "read of unreadable memory";
    case UC_MEM_FETCH_PROT:
      return "fetch from non-executable memory";
    default:
      return "bad memory access";
  }
}

// For the set-up calls into Unicorn, which are made while the driver is not running and so may
// throw. Trouble during a call goes through fault instead.
void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) {
    throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
  }
}

uint16_t reg16(uc_engine* uc, int reg) {
  uint16_t value = 0;
  uc_reg_read(uc, reg, &value);
  return value;
}
uint32_t reg32(uc_engine* uc, int reg) {
  uint32_t value = 0;
  uc_reg_read(uc, reg, &value);
  return value;
}
void set_reg8(uc_engine* uc, int reg, uint8_t value) {
  uc_reg_write(uc, reg, &value);
}
// A write to a 16-bit register leaves the upper half of its 32-bit one alone. run compares those
// upper halves after the call, so the services must not disturb them.
void set_reg16(uc_engine* uc, int reg, uint16_t value) {
  uc_reg_write(uc, reg, &value);
}

// Changes the live flags and not a copy on the stack, because the interrupts answered here push no
// frame for an IRET to pop.
void set_carry(uc_engine* uc, bool on) {
  uint32_t flags = reg32(uc, UC_X86_REG_EFLAGS);
  flags = on ? (flags | kCarry) : (flags & ~kCarry);
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
}

}  // namespace

struct EmulatedBackend::Registers {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
  uint16_t cs, ds, es, fs, gs, ss, ip;
};

namespace {
// The order must match the pointers in read_registers, since the batch read pairs them by
// position. A register added to one list belongs at the same place in the other.
constexpr int kRegisterIds[] = {UC_X86_REG_EAX,    UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                UC_X86_REG_ESI,    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                                UC_X86_REG_EFLAGS, UC_X86_REG_CS,  UC_X86_REG_DS,  UC_X86_REG_ES,
                                UC_X86_REG_FS,     UC_X86_REG_GS,  UC_X86_REG_SS,  UC_X86_REG_IP};
constexpr int kRegisterCount = sizeof kRegisterIds / sizeof kRegisterIds[0];
}  // namespace

// The Unicorn callbacks; `user` is the backend.
struct EmulatedHooks {
  static EmulatedBackend& of(void* user) { return *static_cast<EmulatedBackend*>(user); }

  // Runs before every instruction: counts it, charges its clocks and checks
  // the private stack. The common path is kept small; faults are reported
  // out of line.
  static void code(uc_engine* uc, uint64_t address, uint32_t, void* user) {
    EmulatedBackend& b = of(user);
    // One comparison covers both ends: the subtraction is unsigned, so an address below the
    // handler wraps to a huge number. With a handler size of 0 no address matches.
    if (address - b.handler_base_ < b.handler_bytes_) {
      // The injected interrupt's handler: not the driver's instructions, but
      // what it pushes must stay on the private stack. Back in the driver,
      // SS and SP are read afresh.
      check_handler_stack(uc, b);
      b.ss_stale_ = b.sp_stale_ = true;
      return;
    }
    // The first instruction outside the handler ends it; from here port and memory writes count as
    // the driver's again.
    b.in_handler_ = false;
    if (b.interrupts_.every != 0) {
      // When interrupt_now refuses, since_interrupt_ is not reset, so the interrupt stays due and
      // is tried again before each following instruction.
      if (b.since_interrupt_ >= b.interrupts_.every && b.interrupt_now(address)) {
        // The instruction at this address has not run or been counted yet. That happens when the
        // engine comes back to it after the handler.
        b.ss_stale_ = b.sp_stale_ = true;
        return;
      }
      ++b.since_interrupt_;
      if (reg32(uc, UC_X86_REG_EFLAGS) & kInterruptEnable) {
        b.if_clear_run_ = 0;
      } else if (++b.if_clear_run_ > b.longest_if_clear_) {
        b.longest_if_clear_ = b.if_clear_run_;
      }
      b.previous_address_ = static_cast<uint32_t>(address);
    }
    // The instruction that exceeds the budget is stopped before it runs: with a budget of 1000 the
    // 1001st ends the call.
    if (++b.instructions_ > b.budget_) return runaway(b);
    // An address below the image wraps to a huge offset, so it misses the cache just as one beyond
    // its end does, and decode_at takes over.
    const uint64_t offset = address - b.image_base_;
    const InstructionCost& cost = offset < b.cost_cache_size_ && b.cost_cache_[offset].decoded
                                      ? b.cost_cache_[offset].cost
                                      : b.decode_at(address);
    b.clock_count_.step(static_cast<uint32_t>(address), cost);
    // SS and ESP are read again only after an instruction that may have
    // changed them: reading registers is most of what this hook would cost.
    if (b.ss_stale_) {
      b.ss_ = reg16(uc, UC_X86_REG_SS);
      b.ss_stale_ = false;
    }
    // The instruction right after a load of SS runs with the old SP (that is
    // how `mov ss` then `mov sp` switches stacks), so the private stack is
    // checked only once SS has held its value for an instruction.
    const uint16_t ss = b.ss_;
    // sp_stale_ stays set while the check waits, so the reading is put off and not lost. After MOV
    // SS the hook for MOV SP sees an SS that differs from last_ss_ and skips the check; the hook
    // for the instruction after that sees them equal and reads the new SP.
    if (ss == b.last_ss_ && b.sp_stale_ && (ss == b.stack_ss_ || ss == b.stack_segment_)) {
      b.sp_stale_ = false;
      b.check_stack(reg32(uc, UC_X86_REG_ESP), ss, true, static_cast<uint32_t>(address));
    }
    b.last_ss_ = ss;
    // The hook runs before the instruction, so what it does to SS and SP can be seen only by the
    // next hook; these flags carry that over.
    b.ss_stale_ = cost.loads_ss;
    b.sp_stale_ = b.sp_stale_ || cost.moves_stack;
  }

  // Runs before every block when no interrupts are injected: counts and
  // charges its instructions and checks the stack before each of them.
  static void block(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
    EmulatedBackend& b = of(user);
    // SS and ESP are read only when the blocks run since do not give them.
    if (b.ss_stale_) {
      int ids[2] = {UC_X86_REG_ESP, UC_X86_REG_SS};
      void* values[2] = {&b.esp_, &b.ss_};
      uc_reg_read_batch(uc, ids, values, 2);
      b.ss_stale_ = false;
    } else if (!b.esp_known_) {
      uc_reg_read(uc, UC_X86_REG_ESP, &b.esp_);
    }
    const uint32_t esp = b.esp_;
    const uint16_t ss = b.ss_;
    // The open block ended with instructions whose SP could not be worked out from its start. The
    // SP on entry here is the one it ended with, so its tail can now be checked backward, before
    // this block changes any of the state.
    if (b.open_block_ != EmulatedBackend::kNoBlock) b.close_block(esp);
    const uint32_t index = b.block_at(address, size);
    // run and steps refer into vectors that block_at may grow, so they are taken only after it has
    // returned.
    const EmulatedBackend::Block& run = b.blocks_[index];
    if (run.count == 0) return;
    b.instructions_ += run.count;
    // A block is counted whole before it runs: with a budget of 1000 and 995 instructions done, a
    // block of 10 ends the call at its start.
    if (b.instructions_ > b.budget_) return runaway(b);
    const EmulatedBackend::BlockStep* steps = &b.block_steps_[run.first];
    const EmulatedBackend::BlockStep& last = steps[run.count - 1];
    b.clock_count_.step_run(steps[0].address, steps[0].cost, run.rest_clocks, run.rest_io,
                            run.rest_unknown, last.address, last.cost);
    if (run.irregular) return irregular_block(b, address);
    // Checks SP before each instruction up to and including the first varying one, whose entry SP
    // still follows from the block's. Right after a change of SS the check at the block's entry is
    // left out.
    b.check_forward(run, esp, ss, ss == b.last_ss_, std::min(run.first_varying, run.count - 1));
    b.last_ss_ = ss;
    // Needed only when instructions follow the varying one. If it is the last, the SP it leaves is
    // the next block's entry SP and is checked there.
    if (run.first_varying < run.count && run.last_varying + 1 < run.count) {
      b.open_block_ = index;
      b.open_ss_ = ss;
    }
    b.esp_known_ = run.exit_known;
    // Follows SP without asking the CPU: an entry SP of 0100h and a delta of -6 give 00FAh, with
    // the upper half of ESP kept.
    if (run.exit_known) b.esp_ = (esp & 0xFFFF0000u) | ((esp + static_cast<uint32_t>(run.delta)) & 0xFFFFu);
    // After a block that ends by loading SS, the next hook reads SS and ESP together, and the ESP
    // worked out above is not used.
    b.ss_stale_ = run.ends_loading_ss;
  }

  [[gnu::cold, gnu::noinline]] static void irregular_block(EmulatedBackend& b, uint64_t address) {
    b.fault("the block at linear " + hex(static_cast<uint32_t>(address), 5) +
            " sets SP from other registers twice: its stack cannot be checked a block at a time"
            " (run it with interrupts injected, which checks every instruction)");
  }

  // Watches the handler's pushes on the private stack only; on another stack the guard has covered
  // them in enter_interrupt. The depth is not noted in lowest_sp_, so a handler does not add to
  // the driver's stack_bytes.
  static void check_handler_stack(uc_engine* uc, EmulatedBackend& b) {
    const uint16_t ss = reg16(uc, UC_X86_REG_SS);
    if (ss == b.stack_ss_ && ss == b.last_ss_) {
      const uint16_t sp = reg16(uc, UC_X86_REG_SP);
      if (sp < b.stack_bottom_) {
        b.fault("private stack overflow: SP 0x" + hex(sp, 4) + " below its bottom 0x" +
                hex(b.stack_bottom_, 4) + " at " + b.here(true) + ", in " + b.interrupt_label());
      }
    }
  }

  [[gnu::cold, gnu::noinline]] static void runaway(EmulatedBackend& b) {
    b.fault("runaway: more than " + std::to_string(b.budget_) + " instructions");
  }

  [[gnu::cold, gnu::noinline]] static void stack_fault_at(EmulatedBackend& b, uint32_t esp,
                                                          const std::string& where) {
    // The upper half is looked at first, because comparing ESP with a 16-bit bottom says nothing
    // about SP when that half is set.
    if ((esp >> 16) != 0) {
      b.fault("ESP is 0x" + hex(esp, 8) + " on the private stack at " + where +
              ": its upper half must be 0");
    } else {
      b.fault("private stack overflow: SP 0x" + hex(esp, 4) + " below its bottom 0x" +
              hex(b.stack_bottom_, 4) + " at " + where);
    }
  }

  // Unicorn delivers processor exceptions and INT n alike, by number. INT 21h and INT 10h are
  // answered from the CPU's registers and the driver continues after the INT; the window trap
  // counts only at its stub, and any other number ends the call.
  static void interrupt(uc_engine* uc, uint32_t number, void* user) {
    EmulatedBackend& b = of(user);
    if (number == 0x21) {
      dos(uc, b);
    } else if (number == 0x10) {
      bios(uc, b);
    } else if (number == machine::Bios::kWindowTrap && window_trap_site(uc)) {
      window_function(uc, b);
      // After the trap the block hook does not see the stub's RETF: the next
      // block reads SP afresh instead of adding up the blocks before it.
      b.esp_known_ = false;
    } else {
      // Faults leave IP on the faulting instruction; traps and INT n have passed it.
      const bool is_fault = number == 0 || (number >= 5 && number <= 19 && number != 9);
      b.fault(exception_name(number) + (is_fault ? " at " : " before ") + b.here(false));
    }
  }

  // The instruction is already passed when a software interrupt arrives.
  static std::string int_site(uc_engine* uc) {
    // INT n is two bytes long, so with IP at 0123 the INT itself stood at 0121.
    return hex(reg16(uc, UC_X86_REG_CS), 4) + ":" +
           hex(static_cast<uint16_t>(reg16(uc, UC_X86_REG_IP) - 2), 4);
  }

  static void dos(uc_engine* uc, EmulatedBackend& b) {
    machine::Dos& dos = b.machine_.dos;
    const uint8_t function = static_cast<uint8_t>(reg16(uc, UC_X86_REG_AX) >> 8);
    machine::DosReply reply;
    switch (function) {
      case 0x48:
        reply = dos.allocate(reg16(uc, UC_X86_REG_BX));
        break;
      case 0x49:
        reply = dos.free(reg16(uc, UC_X86_REG_ES));
        break;
      case 0x4A:
        reply = dos.resize(reg16(uc, UC_X86_REG_ES), reg16(uc, UC_X86_REG_BX));
        break;
      case 0x09:
        dos.print_at(reg16(uc, UC_X86_REG_DS), reg16(uc, UC_X86_REG_DX));
        set_reg8(uc, UC_X86_REG_AL, '$');  // as DOS leaves it
        return;
      case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x4B: case 0x62: case 0x68:
        files(uc, b, function);
        return;
      default:
        b.fault("unsupported DOS function " + hex(function, 2) + "h (INT 21h at " + int_site(uc) +
                ")");
        return;
    }
    set_reg16(uc, UC_X86_REG_AX, reply.ax);
    // After a success the driver still finds its own BX. On a failure BX carries the reply's
    // value, where DOS gives the size of the largest free block to a failed allocation or resize.
    if (reply.carry) set_reg16(uc, UC_X86_REG_BX, reply.bx);
    set_carry(uc, reply.carry);
  }

  // The file services, the overlay loader and the current PSP: what a
  // program loaded in the driver's place (the recorder) asks of DOS.
  static void files(uc_engine* uc, EmulatedBackend& b, uint8_t function) {
    machine::DosFiles& files = b.machine_.files;
    const uint16_t ax = reg16(uc, UC_X86_REG_AX), bx = reg16(uc, UC_X86_REG_BX);
    const uint16_t cx = reg16(uc, UC_X86_REG_CX), dx = reg16(uc, UC_X86_REG_DX);
    const uint16_t ds = reg16(uc, UC_X86_REG_DS), es = reg16(uc, UC_X86_REG_ES);
    machine::DosFiles::Reply r;
    switch (function) {
      case 0x62:
        // Returns before the common ending, as this function answers in BX and leaves AX and the
        // carry flag alone.
        set_reg16(uc, UC_X86_REG_BX, files.current_psp());
        return;
      case 0x3C: r = files.create(ds, dx); break;
      case 0x3D: r = files.open(ds, dx, static_cast<uint8_t>(ax)); break;
      case 0x3E: r = files.close(bx); break;
      case 0x3F: r = files.read(bx, ds, dx, cx); break;
      case 0x40: r = files.write(bx, ds, dx, cx); break;
      case 0x68: r = files.commit(bx); break;
      default:
        // Only function 4Bh gets to the default case, since dos sends no other unlisted number
        // here. Of its subfunctions just 3, loading an overlay, is answered.
        if ((ax & 0xFF) != 3) {
          b.fault("unsupported DOS function " + hex(ax, 4) + "h (INT 21h at " + int_site(uc) + ")");
          return;
        }
        r = files.load_overlay(ds, dx, es, bx);
        // The new code lies where the CPU may have translated other bytes.
        {
          // The first word of the parameter block at ES:BX is the segment the overlay was loaded
          // at. Translations are dropped for the 64 KB from there, whatever the overlay's size.
          const uint64_t at = machine::linear(b.machine_.memory.read16(machine::linear(es, bx)), 0);
          uc_ctl_remove_cache(uc, at, at + 0x10000);
          // The INT ends its block: check that block's stack before its
          // decoding goes with the rest.
          if (b.open_block_ != EmulatedBackend::kNoBlock) b.close_block(reg32(uc, UC_X86_REG_ESP));
          b.clear_blocks();
        }
        break;
    }
    set_reg16(uc, UC_X86_REG_AX, r.ax);
    set_carry(uc, r.carry);
  }

  // The VESA window function's stub in the video ROM raises the trap; an INT
  // of that number anywhere else is a fault.
  static bool window_trap_site(uc_engine* uc) {
    // IP has already passed the two-byte INT at the start of the stub, so the match is at the
    // stub's offset plus 2.
    return reg16(uc, UC_X86_REG_CS) == machine::kRomSegment &&
           reg16(uc, UC_X86_REG_IP) == machine::Bios::kWindowFunctionOffset + 2;
  }

  static void window_function(uc_engine* uc, EmulatedBackend& b) {
    const machine::VbeRegisters r =
        b.machine_.bios.window_function(reg16(uc, UC_X86_REG_BX), reg16(uc, UC_X86_REG_DX));
    set_reg16(uc, UC_X86_REG_AX, r.ax);
    set_reg16(uc, UC_X86_REG_DX, r.dx);
  }

  static void vesa(uc_engine* uc, EmulatedBackend& b) {
    machine::VbeRegisters in;
    in.ax = reg16(uc, UC_X86_REG_AX);
    in.bx = reg16(uc, UC_X86_REG_BX);
    in.cx = reg16(uc, UC_X86_REG_CX);
    in.dx = reg16(uc, UC_X86_REG_DX);
    in.es = reg16(uc, UC_X86_REG_ES);
    in.di = reg16(uc, UC_X86_REG_DI);
    const machine::VbeRegisters out = b.machine_.bios.vbe(in);
    // Only AX, BX and DX are handed back; CX, ES and DI are inputs and keep what the driver put
    // there.
    set_reg16(uc, UC_X86_REG_AX, out.ax);
    set_reg16(uc, UC_X86_REG_BX, out.bx);
    set_reg16(uc, UC_X86_REG_DX, out.dx);
  }

  static void bios(uc_engine* uc, EmulatedBackend& b) {
    machine::Bios& bios = b.machine_.bios;
    const uint16_t ax = reg16(uc, UC_X86_REG_AX);
    const uint16_t bx = reg16(uc, UC_X86_REG_BX);
    const uint16_t dx = reg16(uc, UC_X86_REG_DX);
    switch (ax >> 8) {
      case 0x0F: {
        const machine::BiosModeReply r = bios.get_mode();
        // Written a byte at a time, which leaves BL as the driver had it.
        set_reg8(uc, UC_X86_REG_AL, r.mode);
        set_reg8(uc, UC_X86_REG_AH, r.columns);
        set_reg8(uc, UC_X86_REG_BH, r.page);
        return;
      }
      case 0x00:
        bios.set_mode(static_cast<uint8_t>(ax));
        return;
      case 0x05:
        bios.select_page(static_cast<uint8_t>(ax));
        return;
      case 0x02:
        bios.set_cursor(static_cast<uint8_t>(bx >> 8), static_cast<uint8_t>(dx >> 8),
                        static_cast<uint8_t>(dx));
        return;
      case 0x4F:
        vesa(uc, b);
        return;
      default:
        b.fault("unsupported video BIOS function " + hex(ax >> 8, 2) + "h (INT 10h at " +
                int_site(uc) + ")");
    }
  }

  static uint32_t port_in(uc_engine*, uint32_t port, int size, void* user) {
    EmulatedBackend& b = of(user);
    machine::Vga& vga = b.machine_.vga;
    if (size == 1) return vga.port_in(static_cast<uint16_t>(port));
    if (size == 2) {
      // A 16-bit IN is two byte reads, the lower port first. The order counts because reading a
      // VGA port can change the adapter's state.
      const uint8_t low = vga.port_in(static_cast<uint16_t>(port));
      return low | (uint32_t{vga.port_in(static_cast<uint16_t>(port + 1))} << 8);
    }
    b.fault("32-bit IN from port " + hex(port, 4) + "h at " + b.here(true));
    // fault only asks the engine to stop and then returns, so the callback must still give a
    // value.
    return 0;
  }

  static void port_out(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
    EmulatedBackend& b = of(user);
    machine::Vga& vga = b.machine_.vga;
    if (b.in_handler_) {
      // The interrupt handler's index writes are not the driver's traffic.
      const machine::VgaCounters counted = vga.counters();
      vga.port_out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
      vga.counters() = counted;
      return;
    }
    if (size == 1) {
      vga.port_out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
    } else if (size == 2) {
      vga.port_out16(static_cast<uint16_t>(port), static_cast<uint16_t>(value));
    } else {
      b.fault("32-bit OUT to port " + hex(port, 4) + "h at " + b.here(true));
    }
  }

  // A wider access to the window reaches the adapter as byte accesses at
  // ascending addresses, as on the card's 8-bit path.
  static uint64_t window_read(uc_engine*, uint64_t offset, unsigned size, void* user) {
    EmulatedBackend& b = of(user);
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      // Tested for each byte, so the part inside the window still reaches the adapter: a 2-byte
      // read at offset FFFF reads one byte and then faults.
      if (offset + i >= kWindowBytes) {
        b.fault("read past the end of the video window at " + b.here(true));
        break;
      }
      value |= uint64_t{b.machine_.vga.read_window(static_cast<uint16_t>(offset + i))} << (8 * i);
    }
    return value;
  }

  static void window_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    EmulatedBackend& b = of(user);
    for (unsigned i = 0; i < size; ++i) {
      if (offset + i >= kWindowBytes) {
        b.fault("write past the end of the video window at " + b.here(true));
        break;
      }
      // The lowest byte goes first: 1234h written at offset 10h puts 34h at 10h and then 12h at
      // 11h.
      b.machine_.vga.write_window(static_cast<uint16_t>(offset + i),
                                  static_cast<uint8_t>(value >> (8 * i)));
    }
  }

  static void memory_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t,
                           void* user) {
    EmulatedBackend& b = of(user);
    // The handler writes only the stack below the interrupt's frame, which
    // the guard checked as a whole when the interrupt was taken.
    if (b.in_handler_) return;
    b.machine_.guard.check_write(static_cast<uint32_t>(address), static_cast<uint32_t>(size));
  }

  static bool bad_access(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                         void* user) {
    EmulatedBackend& b = of(user);
    b.fault(access_name(type) + " at 0x" + hex(static_cast<uint32_t>(address), 5) + " (" +
            std::to_string(size) + "-byte access) by " + b.here(true));
    // False tells Unicorn that the access was not repaired, so the engine stops with an error of
    // its own. run looks at the message stored by fault first, as it says more than that error.
    return false;
  }

  static bool invalid_instruction(uc_engine*, void* user) {
    EmulatedBackend& b = of(user);
    b.fault("invalid opcode at " + b.here(false));
    return false;
  }
};

EmulatedBackend::EmulatedBackend(machine::Machine& machine, uint16_t stack_segment,
                                 uint16_t stack_top)
    : machine_(machine), stack_segment_(stack_segment), stack_top_(stack_top) {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
  skip_unicorn_page_collections();
  uint8_t* mem = machine_.memory.data();
  try {
    // Maps the machine's own bytes and not a copy, so host and driver see each other's writes at
    // once. The memory must stay where it is for as long as the engine lives.
    check(uc_mem_map_ptr(uc_, 0, kConventionalEnd, UC_PROT_ALL, mem), "map conventional memory");
    check(uc_mmio_map(uc_, kWindowBase, kWindowBytes, &EmulatedHooks::window_read, this,
                      &EmulatedHooks::window_write, this),
          "map the video window");
    // Without write permission a store into the ROM raises a protection error, which bad_access
    // reports.
    check(uc_mem_map_ptr(uc_, kRomBase, kRomBytes, UC_PROT_READ | UC_PROT_EXEC, mem + kRomBase),
          "map the video ROM");

    uc_hook h;
    use_block_hook(true);
    // A range of 1 to 0, with its start above its end, is Unicorn's way of saying every address.
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&EmulatedHooks::interrupt),
                      this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&EmulatedHooks::port_in), this,
                      1, 0, UC_X86_INS_IN),
          "IN hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&EmulatedHooks::port_out),
                      this, 1, 0, UC_X86_INS_OUT),
          "OUT hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID,
                      reinterpret_cast<void*>(&EmulatedHooks::invalid_instruction), this, 1, 0),
          "invalid-instruction hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT,
                      reinterpret_cast<void*>(&EmulatedHooks::bad_access), this, 1, 0),
          "bad-access hook");
    // Limited to conventional memory: stores to the video window go to window_write instead.
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_WRITE,
                      reinterpret_cast<void*>(&EmulatedHooks::memory_write), this, 0,
                      kConventionalEnd - 1),
          "write hook");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the engine has to be closed here.
    uc_close(uc_);
    throw;
  }
}

// The block hook, or the code hook that injecting interrupts needs. Code
// already translated carries the hook it was translated with: drop it.
void EmulatedBackend::use_block_hook(bool on) {
  // Nothing to do when the wanted hook is already in place. A handle of 0 means that none has been
  // added yet, which is the case when the constructor calls.
  if (trace_hook_ != 0 && on == block_mode_) return;
  if (trace_hook_ != 0) {
    check(uc_hook_del(uc_, trace_hook_), "remove the trace hook");
    uc_ctl_remove_cache(uc_, 0, kConventionalEnd);
    uc_ctl_remove_cache(uc_, kRomBase, kRomBase + kRomBytes);
  }
  uc_hook h;
  if (on) {
    check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&EmulatedHooks::block), this,
                      1, 0),
          "block hook");
  } else {
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&EmulatedHooks::code), this, 1,
                      0),
          "code hook");
  }
  trace_hook_ = h;
  block_mode_ = on;
}

// The caches and the map hold indices into blocks_, and blocks_ into block_steps_, so they must be
// emptied together. Call it whenever code may have changed in memory, or old decodings would be
// charged and checked in place of the new bytes.
void EmulatedBackend::clear_blocks() {
  block_index_.clear();
  std::fill(block_cache_.begin(), block_cache_.end(), BlockCacheEntry{});
  blocks_.clear();
  block_steps_.clear();
  open_block_ = kNoBlock;
  esp_known_ = false;
}

// Returns the index of a block's summary, looking in the small cache, then in the map, and
// decoding only when neither has it. The summary lets the block hook charge and check a run of
// instructions with a few additions.
uint32_t EmulatedBackend::block_at(uint64_t address, uint32_t size) {
  // The size is part of the key, since blocks that start at one address may end at different ones:
  // address 12345h with size 20h gives 123450020h.
  const uint64_t key = (address << 16) | size;
  // Each key has one possible entry, and blocks that share it replace each other. The mask works
  // only while kBlockCacheSize is a power of two.
  BlockCacheEntry& cached = block_cache_[(address ^ (address >> 14)) & (kBlockCacheSize - 1)];
  if (cached.key == key) return cached.index;
  const auto found = block_index_.find(key);
  if (found != block_index_.end()) {
    cached = {key, found->second};
    return found->second;
  }
  Block block;
  block.first = static_cast<uint32_t>(block_steps_.size());
  uint32_t varying = 0;
  for (uint64_t a = address; a < address + size;) {
    const InstructionCost cost = decode_at(a);
    const uint32_t k = static_cast<uint32_t>(block_steps_.size()) - block.first;
    if (cost.stack_step == InstructionCost::StackStep::varies) {
      if (varying++ == 0) block.first_varying = k;
      block.last_varying = k;
    }
    // SS loaded before the block's last instruction.
    if (cost.loads_ss && a + cost.size < address + size) block.irregular = true;
    block_steps_.push_back({static_cast<uint32_t>(a), cost});
    // Moves on by at least one byte, so the loop ends whatever the decoder reports.
    a += cost.size == 0 ? 1 : cost.size;
  }
  block.count = static_cast<uint32_t>(block_steps_.size()) - block.first;
  // With nothing varying both marks lie past the last instruction, so the forward walk covers the
  // whole block and the backward walk does nothing.
  if (varying == 0) block.first_varying = block.last_varying = block.count;
  // Between two varying instructions SP follows from neither end of the block, so the block hook
  // refuses it.
  if (varying > 1) block.irregular = true;
  const BlockStep* steps = &block_steps_[block.first];
  // The clocks the rest add, each instruction after the one before it.
  if (block.count > 0) {
    ClockCount rest;
    rest.step(steps[0].address, steps[0].cost);
    // The first instruction is stepped only to become the previous one. Its own cost depends on
    // what ran before the block, so its counts are cleared here and step_run charges it each time
    // the block runs.
    rest.reset_counts();
    for (uint32_t k = 1; k < block.count; ++k) rest.step(steps[k].address, steps[k].cost);
    block.rest_clocks = rest.clocks;
    block.rest_io = static_cast<uint32_t>(rest.io);
    block.rest_unknown = static_cast<uint32_t>(rest.unknown);
    // SP offsets at the boundaries checked from the start...
    const uint32_t forward_end = std::min(block.first_varying, block.count - 1);
    int32_t offset = 0;
    // For PUSH AX, PUSH BX, POP CX the offsets before each instruction are 0, -2 and -4, and the
    // block's delta is -4 + 2 = -2.
    for (uint32_t k = 0;; ++k) {
      block.start_min = std::min(block.start_min, offset);
      block.start_max = std::max(block.start_max, offset);
      if (k == forward_end) break;
      // A step on ESP counts in 32 bits, which a sum meant for 16-bit SP cannot express. Clearing
      // the flag sends check_forward through the block one step at a time.
      if (steps[k].cost.stack_step == InstructionCost::StackStep::esp) block.plain_start = false;
      offset += steps[k].cost.stack_delta;
    }
    // The exit SP can be added up only when no step varies and none works on ESP. The loop above
    // stops before the last instruction's step, so that one is tested separately.
    block.exit_known = varying == 0 && block.plain_start &&
                       steps[block.count - 1].cost.stack_step != InstructionCost::StackStep::esp;
    if (block.exit_known) block.delta = offset + steps[block.count - 1].cost.stack_delta;
    block.ends_loading_ss = steps[block.count - 1].cost.loads_ss;
    // ...and from the end.
    offset = 0;
    block.end_min = INT32_MAX;
    block.end_max = INT32_MIN;
    // Undoes the steps from the block's end down to the one after the varying instruction. For
    // PUSH BP, LEAVE, POP BX, RET the offsets from the final SP are -2 before RET and -4 before
    // POP BX, so end_min is -4 and end_max -2.
    for (uint32_t k = block.count; k-- > block.last_varying + 1;) {
      if (steps[k].cost.stack_step == InstructionCost::StackStep::esp) block.plain_end = false;
      offset -= steps[k].cost.stack_delta;
      block.end_min = std::min(block.end_min, offset);
      block.end_max = std::max(block.end_max, offset);
    }
  }
  // Indices are kept in place of pointers because blocks_ may move its elements as it grows.
  const uint32_t index = static_cast<uint32_t>(blocks_.size());
  blocks_.push_back(block);
  block_index_.emplace(key, index);
  cached = {key, index};
  return index;
}

// Checks one value of SP and notes the lowest seen. held is false right after a load of SS, when
// SP may still belong to the old stack. On the host's stack the depth is only noted, and an SS
// that is neither of the two stacks is passed over.
void EmulatedBackend::check_stack(uint32_t esp, uint16_t ss, bool held, uint32_t address) {
  if (!held) return;
  if (ss == stack_ss_) {
    if ((esp >> 16) != 0 || esp < stack_bottom_) {
      const uint16_t cs = reg16(uc_, UC_X86_REG_CS);
      // address is linear, so the base of CS is taken off for the message: with CS 1000h, linear
      // 10123h is shown as 1000:0123.
      EmulatedHooks::stack_fault_at(*this, esp,
                                    hex(cs, 4) + ":" + hex((address - (uint32_t{cs} << 4)) & 0xFFFF, 4));
    }
    if (esp < lowest_sp_) lowest_sp_ = esp;
  } else if (ss == stack_segment_) {
    const uint16_t sp = static_cast<uint16_t>(esp);
    if (sp < lowest_host_sp_) lowest_host_sp_ = sp;
  }
}

// The usual case: SP does not wrap between offsets `least` and `most` from
// `esp`, so the lowest SP there is esp + least, and only that needs checking.
// False (nothing noted) when SP may wrap or the lowest fails the check.
bool EmulatedBackend::note_lowest(uint32_t esp, int32_t least, int32_t most, bool on_private) {
  const int32_t sp = static_cast<int32_t>(esp & 0xFFFF);
  // SP 0004h with an offset of -6 would wrap to FFFEh, where the lowest offset no longer gives the
  // lowest SP; such a block is left to the walk through its steps.
  if (sp + least < 0 || sp + most > 0xFFFF) return false;
  const uint32_t lowest = static_cast<uint32_t>(sp + least);
  if (on_private) {
    // Does not report the fault itself: the caller then walks the steps and finds the very
    // instruction for the message.
    if ((esp >> 16) != 0 || lowest < stack_bottom_) return false;
    if (lowest < lowest_sp_) lowest_sp_ = lowest;
  } else if (lowest < lowest_host_sp_) {
    lowest_host_sp_ = static_cast<uint16_t>(lowest);
  }
  return true;
}

void EmulatedBackend::check_forward(const Block& run, uint32_t esp, uint16_t ss, bool held,
                                    uint32_t last) {
  const bool on_private = ss == stack_ss_;
  if (!on_private && ss != stack_segment_) return;
  // The summary includes the SP at the block's entry, so it cannot be used when that one must be
  // left out because SS has just changed.
  if (held && run.plain_start && note_lowest(esp, run.start_min, run.start_max, on_private)) return;
  const BlockStep* steps = &block_steps_[run.first];
  for (uint32_t k = 0;; ++k) {
    // Looks at SP before the step is applied, so the instruction numbered last has its entry SP
    // checked but its own effect is not followed.
    check_stack(esp, ss, k > 0 || held, steps[k].address);
    if (k == last) break;
    esp = stack_after(esp, steps[k].cost);
  }
}

// The counterpart of check_forward for the part after a varying instruction, starting from the SP
// that the block left behind.
void EmulatedBackend::check_backward(const Block& run, uint32_t esp_after, uint16_t ss) {
  const bool on_private = ss == stack_ss_;
  if (!on_private && ss != stack_segment_) return;
  if (run.plain_end && note_lowest(esp_after, run.end_min, run.end_max, on_private)) return;
  const BlockStep* steps = &block_steps_[run.first];
  uint32_t esp = esp_after;
  for (uint32_t k = run.count; k-- > run.last_varying + 1;) {
    // The step is undone first, so the value checked is the SP with which this instruction began.
    esp = stack_before(esp, steps[k].cost);
    check_stack(esp, ss, true, steps[k].address);
  }
}

void EmulatedBackend::close_block(uint32_t esp_after) {
  const uint32_t index = open_block_;
  // Cleared before the check, so the block cannot be closed a second time.
  open_block_ = kNoBlock;
  // Uses the SS from the block's start, since its last instruction may have loaded another by now.
  check_backward(blocks_[index], esp_after, open_ss_);
}

EmulatedBackend::~EmulatedBackend() {
  uc_close(uc_);
}

void EmulatedBackend::load(const MzFile& image, uint16_t load_segment) {
  image.place(machine_.memory, load_segment);
  image_ = image;
  load_segment_ = load_segment;
  loaded_ = true;
  stack_ss_ = static_cast<uint16_t>(load_segment + image.ss);
  // An SP of 0 stands for a full 64 KB stack: the first push wraps to FFFE.
  const uint32_t top = image.sp == 0 ? 0x10000 : image.sp;
  stack_top_linear_ = top;
  // The image's symbols give its stack's bottom; an image without them gets
  // the usual size.
  const auto bottom = image.symbols.find("vgw_stack_bottom");
  // The symbol is an offset in the image, which equals an offset in the stack segment only when
  // the image's SS is 0. It must also lie below the top to be of use.
  if (bottom != image.symbols.end() && image.ss == 0 && bottom->second < top) {
    stack_bottom_ = bottom->second;
  } else {
    stack_bottom_ = top > kPrivateStackBytes ? top - kPrivateStackBytes : 0;
  }
  // cost_table_ keeps the table alive that cost_cache_ points into, so the pointer and the size
  // must be renewed whenever the table is.
  cost_table_ = shared_costs(image.load_image);
  cost_cache_ = cost_table_->costs.data();
  cost_cache_size_ = cost_table_->costs.size();
  clear_blocks();
  image_base_ = uint64_t{load_segment} << 4;
  // The image was written behind the CPU's back: drop any code translated
  // from what lay there before. (A whole flush would clear Unicorn's 1 GB
  // translation buffer.)
  const uint64_t base = uint64_t{load_segment} << 4;
  uc_ctl_remove_cache(uc_, base, base + image.load_size());
}

// Names the call in error messages. A negative slot is the driver's entry, so the operation table
// is not asked about it; the words 1 and FFh show as [0x0001 0x00FF].
std::string EmulatedBackend::call_label(int slot, std::span<const uint16_t> words) const {
  std::string label = slot < 0
                          ? std::string("driver_entry")
                          : "slot " + std::to_string(slot) + " (" +
                                std::string(operation_at(static_cast<unsigned>(slot)).name) + ")";
  label += " words [";
  for (size_t i = 0; i < words.size(); ++i) label += (i ? " 0x" : "0x") + hex(words[i], 4);
  return label + "]";
}

CallResult EmulatedBackend::call_entry(uint16_t info_segment, uint16_t info_offset) {
  // The segment is pushed first and so ends up above the offset, which makes the two words a far
  // pointer on the stack. The entry itself is at offset 0 of the load segment.
  const uint16_t words[2] = {info_segment, info_offset};
  return run(-1, words, 0);
}

CallResult EmulatedBackend::call_slot(unsigned slot, std::span<const uint16_t> words) {
  // Tested before the slot is used as an index into the word counts below.
  if (slot >= vgw::kSlotCount) {
    throw std::invalid_argument("no table slot " + std::to_string(slot));
  }
  if (words.size() != vgw_slot_words[slot]) {
    throw std::invalid_argument(call_label(static_cast<int>(slot), words) + ": takes " +
                                std::to_string(vgw_slot_words[slot]) + " words");
  }
  if (!loaded_) throw std::logic_error("call before the image is loaded");
  // The image holds a table of 2-byte entry offsets from 73h on: slot 3 is read at 73h + 6 = 79h.
  // It is read from memory at each call, so a change the driver makes to it takes effect.
  const uint16_t entry = machine_.memory.read16(
      machine::linear(load_segment_, static_cast<uint16_t>(0x73 + 2 * slot)));
  return run(static_cast<int>(slot), words, entry);
}

EmulatedBackend::Registers EmulatedBackend::read_registers() const {
  Registers r{};
  void* values[kRegisterCount] = {&r.eax,    &r.ebx, &r.ecx, &r.edx, &r.esi, &r.edi, &r.ebp, &r.esp,
                                  &r.eflags, &r.cs,  &r.ds,  &r.es,  &r.fs,  &r.gs,  &r.ss,  &r.ip};
  int ids[kRegisterCount];
  std::copy(std::begin(kRegisterIds), std::end(kRegisterIds), ids);
  uc_reg_read_batch(uc_, ids, values, kRegisterCount);
  return r;
}

void EmulatedBackend::write_registers(const Registers& r) {
  // Segment registers first: in real mode each load also sets the segment's base.
  const int segments[] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES,
                          UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_SS};
  const uint16_t* segment_values[] = {&r.cs, &r.ds, &r.es, &r.fs, &r.gs, &r.ss};
  for (int i = 0; i < 6; ++i) uc_reg_write(uc_, segments[i], segment_values[i]);
  const int wide[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                      UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                      UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EFLAGS};
  const uint32_t* wide_values[] = {&r.eax, &r.ebx, &r.ecx, &r.edx,   &r.esi,
                                   &r.edi, &r.ebp, &r.esp, &r.eflags};
  for (int i = 0; i < 9; ++i) uc_reg_write(uc_, wide[i], wide_values[i]);
  uc_reg_write(uc_, UC_X86_REG_IP, &r.ip);
}

// Keeps the first cause, since one trouble may set off more before the engine has stopped. It does
// not throw, because most callers are callbacks with Unicorn's C code between them and run; they
// have to return by themselves.
void EmulatedBackend::fault(std::string cause) {
  if (fault_.empty()) fault_ = std::move(cause);
  uc_emu_stop(uc_);
}

void EmulatedBackend::set_interrupts(const InterruptSettings& settings) {
  interrupts_ = settings;
  since_interrupt_ = 0;
  // A gap of 0 turns injection off and goes back to the faster block hook. Any other gap needs the
  // hook that stops before each instruction.
  use_block_hook(settings.every == 0);
  if (settings.every == 0) {
    // With no size, no address counts as the handler's in the code hook.
    handler_bytes_ = 0;
    return;
  }
  clear_blocks();
  handler_base_ = machine::linear(kInterruptHandlerSegment, 0);
  handler_bytes_ = install_interrupt_handler(machine_.memory, settings.stack_bytes);
  // The handler was written straight into memory, so translations of what lay there before must
  // go.
  uc_ctl_remove_cache(uc_, handler_base_, handler_base_ + handler_bytes_);
}

std::string EmulatedBackend::interrupt_label() const {
  return "the injected interrupt's handler (it pushes " + std::to_string(interrupts_.stack_bytes) +
         " bytes), taken at " + hex(interrupted_cs_, 4) + ":" + hex(interrupted_ip_, 4);
}

// Decides whether an interrupt that is due can be taken before the instruction at address. False
// leaves it due; true means the engine is stopping so that run can enter the handler.
bool EmulatedBackend::interrupt_now(uint64_t address) {
  if (!(reg32(uc_, UC_X86_REG_EFLAGS) & kInterruptEnable)) return false;
  // The processor holds interrupts off for one instruction after some, such as a load of SS, so
  // that a stack switch is not cut in two. The first instruction of a call has no predecessor to
  // ask about.
  if (previous_address_ != kNoAddress) {
    uint8_t bytes[8];
    for (uint32_t k = 0; k < sizeof bytes; ++k) {
      const uint32_t a = previous_address_ + k;
      bytes[k] = a < kConventionalEnd ? machine_.memory.read8(a) : 0;
    }
    if (inhibits_interrupts(bytes, sizeof bytes)) return false;
  }
  // The CPU takes it before this instruction: stop here, and run() pushes
  // the frame and goes on in the handler.
  since_interrupt_ = 0;
  pending_interrupt_ = true;
  interrupted_at_ = static_cast<uint32_t>(address);
  uc_emu_stop(uc_);
  return true;
}

// Does by hand what the processor does on an interrupt: it pushes the frame, clears the interrupt
// and trap flags and takes CS:IP from the vector table. Returns the linear address where the
// engine goes on.
uint64_t EmulatedBackend::enter_interrupt() {
  machine::Memory& memory = machine_.memory;
  const uint16_t cs = reg16(uc_, UC_X86_REG_CS);
  const uint16_t ss = reg16(uc_, UC_X86_REG_SS);
  uint16_t sp = reg16(uc_, UC_X86_REG_SP);
  uint32_t flags = reg32(uc_, UC_X86_REG_EFLAGS);
  interrupted_cs_ = cs;
  interrupted_ip_ = static_cast<uint16_t>(interrupted_at_ - (uint32_t{cs} << 4));
  ++interrupts_taken_;
  ++interrupts_seen_;
  // FLAGS is pushed first and IP last, the order that the handler's IRET expects to undo.
  const uint16_t frame[3] = {static_cast<uint16_t>(flags), cs, interrupted_ip_};
  for (uint16_t word : frame) {
    // Wraps within the segment as the processor does: an SP of 0 goes to FFFE.
    sp = static_cast<uint16_t>(sp - 2);
    const uint32_t at = machine::linear(ss, sp);
    // The engine's write hook sees only what emulated code stores, so a write made from here has
    // to be shown to the guard directly.
    machine_.guard.check_write(at, 2);
    memory.write16(at, word);
  }
  if (ss == stack_ss_ && sp < stack_bottom_) {
    // Stores the cause and carries on; run looks at fault_ after this function returns and does
    // not start the handler.
    fault("private stack overflow: SP 0x" + hex(sp, 4) + " below its bottom 0x" +
          hex(stack_bottom_, 4) + " after the CPU's frame of " + interrupt_label());
  }
  // What the handler will push: the bytes below the frame, within the
  // stack's segment. (On the private stack, pushes that reach below its
  // bottom end the call as they happen.)
  const uint16_t bytes = interrupts_.stack_bytes;
  const bool overflows = ss == stack_ss_ && sp < stack_bottom_ + uint32_t{bytes};
  // With SP at 0100h and 40h bytes to push, one check of 00C0 to 00FF is enough.
  if (!overflows && sp >= bytes) {
    machine_.guard.check_write(machine::linear(ss, static_cast<uint16_t>(sp - bytes)), bytes);
  } else if (!overflows) {
    if (sp != 0) machine_.guard.check_write(machine::linear(ss, 0), sp);
    // The pushes wrap past offset 0: with SP at 4 and 10 bytes to push, 4 lie at 0 to 3 and the
    // other 6 at FFFA to FFFF.
    const uint16_t low = static_cast<uint16_t>(0x10000 - (bytes - sp));
    machine_.guard.check_write(machine::linear(ss, low), static_cast<uint32_t>(0x10000 - low));
  }
  // Set before the engine starts again, so the handler's stores, covered by the checks above, are
  // not held against the driver.
  in_handler_ = true;
  flags &= ~(kInterruptEnable | kTrap);
  // A vector takes 4 bytes in the table at address 0, the offset first and then the segment.
  const uint16_t handler_ip = memory.read16(4u * kInjectedVector);
  const uint16_t handler_cs = memory.read16(4u * kInjectedVector + 2);
  uc_reg_write(uc_, UC_X86_REG_SP, &sp);
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
  uc_reg_write(uc_, UC_X86_REG_CS, &handler_cs);
  uc_reg_write(uc_, UC_X86_REG_IP, &handler_ip);
  // check_handler_stack compares SS with this value, so it must be the stack that the interrupt
  // came in on.
  last_ss_ = ss;
  return machine::linear(handler_cs, handler_ip);
}

std::string EmulatedBackend::here(bool eip_is_linear) const {
  const uint16_t cs = reg16(uc_, UC_X86_REG_CS);
  uint32_t ip = reg32(uc_, UC_X86_REG_EIP);
  // In some callbacks the value read from EIP still contains the base of CS, and those pass true:
  // 12345h with CS 1000h becomes 1000:2345. The interrupt and invalid-opcode callbacks and run
  // itself pass false.
  if (eip_is_linear) ip -= uint32_t{cs} << 4;
  return hex(cs, 4) + ":" + hex(ip & 0xFFFF, 4);
}

CallResult EmulatedBackend::run(int slot, std::span<const uint16_t> words, uint16_t entry_offset) {
  machine::Memory& memory = machine_.memory;
  const uint32_t host_base = uint32_t{stack_segment_} << 4;
  const uint32_t top = stack_top_ == 0 ? 0x10000 : stack_top_;
  // Two bytes for each word and four for the far return address: 3 words need 10.
  const uint32_t frame_bytes = 2 * static_cast<uint32_t>(words.size()) + 4;
  if (top < frame_bytes + kHostTrapBytes) {
    throw std::logic_error("host stack top " + hex(stack_top_, 4) + " leaves no room for the call");
  }

  // The host's far call: the words in push order, then the return address,
  // which leads to the HLT at the bottom of the host's block.
  uint32_t sp = top;
  for (uint16_t word : words) {
    sp -= 2;
    memory.write16(host_base + sp, word);
  }
  // The segment goes above the offset, as a far CALL pushes them, so that RETF pops IP and then
  // CS.
  sp -= 2;
  memory.write16(host_base + sp, stack_segment_);
  sp -= 2;
  memory.write16(host_base + sp, kHostTrapOffset);
  memory.write8(host_base + kHostTrapOffset, kHlt);

  Registers before{};
  before.eax = kHostEax;
  before.ebx = kHostEbx;
  before.ecx = kHostEcx;
  before.edx = kHostEdx;
  before.esi = kHostEsi;
  before.edi = kHostEdi;
  before.ebp = kHostEbp;
  before.esp = kHostEspHigh | sp;
  before.eflags = kHostEflags;
  before.cs = load_segment_;
  before.ip = entry_offset;
  before.ds = kHostDs;
  before.es = kHostEs;
  before.fs = kHostFs;
  before.gs = kHostGs;
  before.ss = stack_segment_;
  write_registers(before);

  // A call that faulted leaves its state behind, so each call starts by clearing it.
  // since_interrupt_ is left out on purpose of the list: the spacing of injected interrupts runs
  // on from one call to the next.
  instructions_ = 0;
  clock_count_.reset();
  // The marks start at the top of each stack, so a driver that does not switch to its private
  // stack reports 0 bytes used there.
  lowest_sp_ = stack_top_linear_;
  lowest_host_sp_ = static_cast<uint16_t>(sp);
  fault_.clear();
  last_ss_ = stack_segment_;
  pending_interrupt_ = false;
  in_handler_ = false;
  previous_address_ = kNoAddress;
  if_clear_run_ = 0;
  longest_if_clear_ = 0;
  interrupts_taken_ = 0;
  ss_stale_ = true;
  sp_stale_ = true;
  open_block_ = kNoBlock;
  esp_known_ = false;

  // The free part of the host's stack below the return address is the
  // driver's to push on until it switches to its own.
  const uint32_t stack_floor =
      top >= kHostStackBytes + kHostTrapBytes ? top - kHostStackBytes : kHostTrapBytes;
  machine_.guard.own(host_base + stack_floor, host_base + sp, "host stack below the call");
  machine_.guard.arm(true);
  machine_.dos.set_driver_active(true);
  uint64_t start = machine::linear(load_segment_, entry_offset);
  uc_err err;
  for (;;) {
    // The engine stops on reaching the HLT's address, before running it. The two zeros set no
    // limit on time or instruction count; the hooks' budget does that.
    err = uc_emu_start(uc_, start, host_base + kHostTrapOffset, 0, 0);
    // Only a stop asked for by interrupt_now goes round again, through the handler. Reaching the
    // host, an engine error or a stored fault ends the loop.
    if (!pending_interrupt_ || err != UC_ERR_OK || !fault_.empty()) break;
    pending_interrupt_ = false;
    start = enter_interrupt();
    if (!fault_.empty()) break;
  }
  // No later block will close the last one, so it is checked here with the final ESP. After a
  // fault that ESP need not be the one the block ends with, so the check is left out.
  if (open_block_ != kNoBlock && fault_.empty() && err == UC_ERR_OK) {
    close_block(reg32(uc_, UC_X86_REG_ESP));
  }
  // The guard and DOS are put back into the host's state before any of the DriverFaults below is
  // thrown, so a failed call does not leave them set for the driver.
  machine_.dos.set_driver_active(false);
  machine_.guard.arm(false);
  machine_.guard.disown("host stack below the call");

  const std::string label = call_label(slot, words);
  if (!fault_.empty()) throw DriverFault(label + ": " + fault_);
  if (err != UC_ERR_OK) {
    throw DriverFault(label + ": " + uc_strerror(err) + " at " + here(false));
  }
  const Registers after = read_registers();
  // The engine can also stop without an error elsewhere, at a HLT in the driver for example, and
  // the registers would then say nothing about the return.
  if (after.cs != stack_segment_ || after.ip != kHostTrapOffset) {
    throw DriverFault(label + ": stopped at " + hex(after.cs, 4) + ":" + hex(after.ip, 4) +
                      " without returning to the host");
  }
  if (after.ss != before.ss) {
    throw DriverFault(label + ": SS not restored: 0x" + hex(before.ss, 4) + " -> 0x" +
                      hex(after.ss, 4));
  }
  const uint16_t after_sp = static_cast<uint16_t>(after.esp);
  if (after_sp != static_cast<uint16_t>(top)) {
    // Counts what was taken off beyond the return address. With a top of 0200h and 3 words the
    // call starts at 01F6h; a plain RETF leaves 01FAh, so the message says 0 removed, 6 expected.
    const int32_t removed =
        static_cast<int32_t>(static_cast<uint16_t>(after_sp - static_cast<uint16_t>(sp))) - 4;
    throw DriverFault(label + ": removed " + std::to_string(removed) + " bytes, expected " +
                      std::to_string(frame_bytes - 4));
  }

  // Collects the differences so that one fault names them all. The lower halves of EAX and EDX are
  // not compared, as they carry the result.
  std::string changed;
  const auto compare = [&](const char* name, uint32_t was, uint32_t is, int digits) {
    if (was != is) {
      changed += std::string(changed.empty() ? "" : ", ") + name + " 0x" + hex(was, digits) +
                 " -> 0x" + hex(is, digits);
    }
  };
  compare("EAX upper half", before.eax >> 16, after.eax >> 16, 4);
  compare("EBX", before.ebx, after.ebx, 8);
  compare("ECX", before.ecx, after.ecx, 8);
  compare("EDX upper half", before.edx >> 16, after.edx >> 16, 4);
  compare("ESI", before.esi, after.esi, 8);
  compare("EDI", before.edi, after.edi, 8);
  compare("EBP", before.ebp, after.ebp, 8);
  compare("ESP upper half", before.esp >> 16, after.esp >> 16, 4);
  compare("DS", before.ds, after.ds, 4);
  compare("ES", before.es, after.es, 4);
  compare("FS", before.fs, after.fs, 4);
  compare("GS", before.gs, after.gs, 4);
  // Compares the whole register, so the driver must give back the arithmetic flags as well as the
  // direction and interrupt flags.
  compare("EFLAGS", before.eflags, after.eflags, 8);
  if (!changed.empty()) throw DriverFault(label + ": registers not preserved: " + changed);

  // The far return to the host lands on its HLT, one component.
  clock_count_.finish(1);
  CallResult result;
  result.ax = static_cast<uint16_t>(after.eax);
  result.dx = static_cast<uint16_t>(after.edx);
  result.instructions = instructions_;
  result.clocks = clock_count_.clocks;
  result.io_instructions = clock_count_.io;
  result.unclassified = clock_count_.unknown;
  result.stack_bytes = stack_top_linear_ - lowest_sp_;
  result.host_stack_bytes = static_cast<uint16_t>(sp) - lowest_host_sp_;
  result.interrupts = interrupts_taken_;
  result.longest_if_clear = longest_if_clear_;
  // A call that faulted has thrown before this point, so this record and deepest_ hold completed
  // calls only.
  longest_if_clear_seen_ = std::max(longest_if_clear_seen_, longest_if_clear_);
  // The entry call has no table slot of its own and is recorded under kEntrySlot.
  const unsigned slot_index = slot < 0 ? vgw::kEntrySlot : static_cast<unsigned>(slot);
  if (slot_index < deepest_.size() && result.stack_bytes > deepest_[slot_index]) {
    deepest_[slot_index] = result.stack_bytes;
  }
  return result;
}

// Decodes the instruction that memory holds at address now. When the result does not go into the
// shared table the reference is to outside_cost_, which the next call overwrites; block_at takes a
// copy for that reason.
const InstructionCost& EmulatedBackend::decode_at(uint64_t address) {
  // An x86 instruction is at most 15 bytes long. Addresses from A0000 up are read as zeros, so
  // decoding does not touch the video window.
  uint8_t bytes[16];
  for (uint64_t k = 0; k < sizeof bytes; ++k) {
    const uint64_t a = address + k;
    bytes[k] = a < kConventionalEnd ? machine_.memory.read8(static_cast<uint32_t>(a)) : 0;
  }
  const uint64_t offset = address - image_base_;
  outside_cost_ = clocks386_.classify(bytes);
  // Only an instruction that lies whole in the image, as loaded, goes into
  // the shared table.
  if (offset < cost_cache_size_ && offset + outside_cost_.size <= cost_table_->image.size() &&
      std::equal(bytes, bytes + outside_cost_.size, cost_table_->image.begin() + static_cast<ptrdiff_t>(offset))) {
    // Memory that differs from the image is not stored, because backends on this thread that load
    // the same image share the table.
    CachedCost& entry = cost_cache_[static_cast<size_t>(offset)];
    entry.cost = outside_cost_;
    entry.decoded = true;
    return entry.cost;
  }
  return outside_cost_;
}

std::shared_ptr<EmulatedBackend::CostTable> EmulatedBackend::shared_costs(const std::vector<uint8_t>& image) {
  // The images this thread loaded last, newest first: a test or a fuzzing
  // run loads one or two images over and over.
  thread_local std::vector<std::shared_ptr<CostTable>> recent;
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i]->image == image) {
      // Brings the table found to the front and keeps the order of the rest: taking the third of A
      // B C D gives C A B D.
      std::rotate(recent.begin(), recent.begin() + static_cast<ptrdiff_t>(i), recent.begin() + static_cast<ptrdiff_t>(i) + 1);
      return recent.front();
    }
  }
  auto table = std::make_shared<CostTable>();
  table->image = image;
  // One entry for each byte, since an instruction may start at any offset, and no more than the 64
  // KB that one segment can reach.
  table->costs.assign(std::min<size_t>(image.size(), 0x10000), CachedCost{});
  constexpr size_t kKept = 4;
  // Drops the table used longest ago. A backend that still works with it keeps it alive through
  // its own shared_ptr.
  if (recent.size() == kKept) recent.pop_back();
  recent.insert(recent.begin(), table);
  return table;
}

// Copies the record out of the machine's memory as it stands, so later calls do not change the
// bytes returned. The symbol's value is taken as an offset from the load segment, and a size of 0
// is refused.
std::vector<uint8_t> EmulatedBackend::state_bytes() const {
  const std::string name = "vgw::g_driver";
  const uint32_t offset = image_.symbol(name);
  const uint32_t size = image_.symbol_size(name);
  if (size == 0) throw std::runtime_error("the image's symbol table gives no size for " + name);
  std::vector<uint8_t> bytes(size);
  const uint32_t base = uint32_t{load_segment_} << 4;
  for (uint32_t i = 0; i < size; ++i) bytes[i] = machine_.memory.read8(base + offset + i);
  return bytes;
}

}  // namespace host
