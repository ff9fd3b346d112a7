/* VGWHOST's start-up code and the pieces that must be assembly: the far call
   into the driver, DOS's overlay load, the handlers of the divide error and
   the invalid opcode, and the hook on the video BIOS that notes the mode the
   driver sets.

   VGWHOST is one segment: CS = DS = ES = SS. The compiled code is 32-bit
   code in a 16-bit segment (32-bit CALL/RET, first arguments in EAX, EDX,
   ECX; EBX, ESI, EDI and EBP kept), and expects the high half of ESP to be
   zero. */

#include "load_overlay.inc"
#include "far_call.inc"

        .code16

/* ---- Entry, at image offset 0 -------------------------------------------- */

        .section .vgwhost_start, "ax", @progbits
        .globl  vgwhost_start
vgwhost_start:
        /* DOS enters with CS:IP and SS:SP from the MZ header (CS = SS = our
           paragraph, SP at the top of our stack) and DS = ES = the PSP. */
        movw    %ds, %cs:vgwhost_psp
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp
        cld
        calll   vgwhost_main            /* the exit status in AL */
        movb    $0x4C, %ah
        int     $0x21

        .text

/* uint32_t vgw_far_call(uint32_t target, const uint16_t* words, uint32_t count):
   the host's far call into the driver (dos/far_call.inc). */
        far_call_routine vgw_far_call, vgw_call_esp

/* uint32_t vgw_load_overlay(const char* path, const uint16_t* params): DOS's overlay load. */
        load_overlay_routine vgw_load_overlay

/* ---- Fault handlers ------------------------------------------------------ */

/* Interrupts 0 (divide error) and 6 (invalid opcode): the faulting CS:IP is
   on whatever stack was current. Both take back VGWHOST's segments and the
   stack of the call in progress (or the top of its own stack) and hand the
   fault to vgwhost_fault, which reports it and ends the program. */
        .globl  vgw_divide_error_handler
vgw_divide_error_handler:
        movb    $0, %cs:fault_vector
        jmp     fault_common

        .globl  vgw_invalid_opcode_handler
vgw_invalid_opcode_handler:
        movb    $6, %cs:fault_vector

fault_common:
        movw    %sp, %bp
        movw    (%bp), %ax
        movw    %ax, %cs:fault_ip
        movw    2(%bp), %ax
        movw    %ax, %cs:fault_cs
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    vgw_call_esp, %esp
        testl   %esp, %esp
        jnz     1f
        movl    $vgwhost_stack_top, %esp
1:      sti
        cld
        movzbl  fault_vector, %eax
        movzwl  fault_cs, %edx
        movzwl  fault_ip, %ecx
        calll   vgwhost_fault           /* does not return */
2:      hlt
        jmp     2b

/* ---- Video BIOS hook ------------------------------------------------------ */

/* Interrupt 10h. Notes in vgw_graphics_shown whether the last mode asked
   for was the driver's (mode 0x55, or a VESA mode by function 4F02h), and in
   vgw_driver_mode which: 0x55, or the VESA mode's BX. Everything goes on to
   the BIOS. */
        .globl  vgw_int10_hook
vgw_int10_hook:
        cmpw    $0x4F02, %ax
        je      2f
        testb   %ah, %ah
        jnz     9f
        pushw   %ax
        andb    $0x7F, %al
        cmpb    $0x55, %al
        popw    %ax
        je      1f
        movb    $0, %cs:vgw_graphics_shown
9:      ljmpw   *%cs:vgw_old_int10

1:      movw    $0x55, %cs:vgw_driver_mode
        jmp     3f
2:      movw    %bx, %cs:vgw_driver_mode
3:      movb    $1, %cs:vgw_graphics_shown
        jmp     9b

/* ---- Variables ----------------------------------------------------------- */

        .data
        .balign 4
        .globl  vgwhost_psp, vgw_call_esp, vgw_old_int10, vgw_driver_mode
        .globl  vgw_graphics_shown
vgw_call_esp:                           /* ESP inside vgw_far_call, 0 outside */
        .long   0
far_target:
        .long   0
overlay_esp:
        .long   0
vgw_old_int10:                          /* offset, then segment */
        .long   0
vgwhost_psp:
        .word   0
overlay_result:
        .word   0
fault_ip:
        .word   0
fault_cs:
        .word   0
vgw_driver_mode:
        .word   0
fault_vector:
        .byte   0
vgw_graphics_shown:
        .byte   0

        .section .note.GNU-stack, "", @progbits
