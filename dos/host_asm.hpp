// The assembly half of VGWHOST (start.S): the far call into the driver, the
// overlay load, the fault handlers and the video BIOS hook with its variables.
#pragma once

#include <stdint.h>

extern "C" {

// Far-calls target (segment << 16 | offset) with `count` words pushed in
// order, words[0] first; returns DX:AX, DX in the high half.
uint32_t vgw_far_call(uint32_t target, const uint16_t* words, uint32_t count);

// DOS 4Bh, AL = 3: params[0] the load segment, params[1] the relocation
// factor. Returns 0 or DOS's error code.
uint32_t vgw_load_overlay(const char* path, const uint16_t* params);

// Handler entries for interrupt vectors 0, 6 and 10h.
void vgw_divide_error_handler();
void vgw_invalid_opcode_handler();
void vgw_int10_hook();

// Called by the fault handlers with VGWHOST's segments and a sound stack:
// vector 0 or 6 and the faulting CS:IP. Ends the program.
[[noreturn]] void vgwhost_fault(uint32_t vector, uint32_t cs, uint32_t ip);

extern uint16_t vgwhost_psp;         // our PSP, as DOS passed it in DS
extern uint32_t vgw_call_esp;        // ESP inside vgw_far_call, 0 outside
extern uint32_t vgw_old_int10;       // the BIOS's own vector, offset then segment
extern uint16_t vgw_driver_mode;     // the driver's last mode: 0x55, or the BX of its 4F02h
extern uint8_t vgw_graphics_shown;   // 1 after mode 0x55 or 4F02h, 0 after any other mode

// From the linker script.
extern const char vgwhost_paragraphs[];  // only the address is meaningful
extern char vgwhost_stack_top[];
}
