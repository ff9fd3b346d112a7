/* The start of VGWREC.EXE: the same header as the driver's at the same
   offsets, so that a host loads it in the driver's place, the far entries of
   the 52 table slots and of driver_entry, and the helpers that must be
   assembly: the far call into the real driver and DOS's overlay load.

   Inside the recorder CS = DS = ES = SS = its load paragraph. The compiled
   code is 32-bit code in a 16-bit segment (32-bit CALL/RET, first arguments
   in EAX, EDX, ECX) and expects the high half of ESP to be zero. */

#include "dos/load_overlay.inc"
#include "dos/far_call.inc"

#define SLOT_COUNT 52
#define ENTRY_SLOT 52
#define TABLE_OFFSET 0x73
#define ENTRY_OFFSET 0xDB

        .code16

/* ---- Header, at image offset 0 ------------------------------------------ */

        .section .vgwrec_header, "ax", @progbits
        .globl  vgw_image_start
vgw_image_start:
        .byte   0xE9
        .word   driver_entry - (vgw_image_start + 3)

.if . - vgw_image_start != 0x03
        .error  "device-name pointer not at offset 0x03"
.endif
        .word   vgw_device_name
device_name_segment:
        .word   0

.if . - vgw_image_start != 0x07
        .error  "notice not at offset 0x07"
.endif
        .globl  vgw_notice
vgw_notice:
        .ascii  "VGWREC: records every call a host makes to VGW1024.EXE, then passes it on."
        .ascii  "   "
        .byte   0x0D, 0x0A, '$'

.if . - vgw_image_start != 0x57
        .error  "the notice is not 80 bytes: return stubs not at offset 0x57"
.endif
        .byte   0xCB
        .irp    bytes, 2, 4, 6, 8, 10, 12, 14, 16, 18
        .byte   0xCA
        .word   \bytes
        .endr

#include "driver/frame/far_entries.inc"

/* In: AL = slot, the host's SS:SP at the near return into the far entry, the
   far return above it and the argument words above that. Out: AX and DX as
   the driver (or the recorder's do-nothing answer) gave them; every other
   register, all 32 bits, the segment registers and the flags as the host had
   them. The host's stack takes only the far entry's near return: the
   recorder's work runs on its own stack. */
#define FLAGS_BYTES 4
#define SAVED_AX (vgw_stack_top - FLAGS_BYTES - 4)
#define SAVED_DX (vgw_stack_top - FLAGS_BYTES - 12)

common_entry:
        movl    %esp, %cs:vgwrec_host_stack
        movw    %ss, %cs:vgwrec_host_stack + 4
        movw    %cs, %cs:own_stack + 4
        lssl    %cs:own_stack, %esp

        pushfl
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs

        movw    %cs, %dx
        movw    %dx, %ds
        movw    %dx, %es
        cld

        movzbl  %al, %eax               /* slot */
        calll   vgwrec_call             /* recorder.cpp: DX in the high half of EAX */
        movw    %ax, SAVED_AX
        shrl    $16, %eax
        movw    %ax, SAVED_DX

        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        popfl
        lssl    %cs:vgwrec_host_stack, %esp
        ret

/* uint32_t vgwrec_far_call(uint32_t target, const uint16_t* words, uint32_t count):
   the far call into the driver, on the recorder's stack (dos/far_call.inc).
   The driver keeps every other register. */
        .text
        far_call_routine vgwrec_far_call

/* uint32_t vgwrec_load_overlay(const char* path, const uint16_t* params): DOS's overlay load. */
        load_overlay_routine vgwrec_load_overlay

/* ---- Variables ----------------------------------------------------------- */

        .section .rodata.vgw_device_name, "a", @progbits
        .globl  vgw_device_name
vgw_device_name:
        .asciz  "ATI VGAWONDER - 1024x768 16 color(Experimental)"

        .data
        .balign 4
        .globl  vgwrec_host_stack
vgwrec_host_stack:                      /* the host's ESP, then its SS (for LSS) */
        .long   0
        .word   0
        .balign 2
own_stack:                              /* the top of the recorder's stack, then its segment */
        .long   vgw_stack_top
        .word   0
        .balign 4
far_target:
        .long   0
overlay_esp:
        .long   0
overlay_result:
        .word   0

        .section .vgw_relocs, "", @progbits
        .word   device_name_segment

        .section .note.GNU-stack, "", @progbits
