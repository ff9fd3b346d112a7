/* The start of the real image: the header the host reads at fixed offsets,
   the far entries of the 52 table slots and of driver_entry, and the common
   entry that moves a host call onto the driver's own stack and into the C++
   dispatcher.

   Inside the driver CS = DS = ES = SS = the load paragraph, GS = 0xA000 (the
   video window) and FS is loaded for each far-memory access. The compiled
   code is 32-bit code run in a 16-bit segment: it calls and returns with
   32-bit CALL/RET, takes its first arguments in EAX, EDX, ECX and expects the
   high halves of ESP and of its pointers to be zero. */

#include "state/identity.h"

#define SLOT_COUNT 52
#define ENTRY_SLOT 52
#define MAX_ARG_WORDS 9
#define TABLE_OFFSET 0x73
#define ENTRY_OFFSET 0xDB

        .code16

/* ---- Header, at image offset 0 ------------------------------------------ */

        .section .vgw_header, "ax", @progbits
        .globl  vgw_image_start
vgw_image_start:

        /* 0x00: near jump to driver_entry */
        .byte   0xE9
        .word   driver_entry - (vgw_image_start + 3)

        /* 0x03: far pointer to the device name; its segment word is relocated */
.if . - vgw_image_start != 0x03
        .error  "device-name pointer not at offset 0x03"
.endif
        .word   vgw_device_name
device_name_segment:
        .word   0

        /* 0x07: the notice, printable by DOS function 09h */
.if . - vgw_image_start != 0x07
        .error  "notice not at offset 0x07"
.endif
        .globl  vgw_notice
vgw_notice:
        .ascii  VGW_NOTICE_TEXT
        .byte   0x0D, 0x0A, '$'

        /* 0x57: ten far returns that remove 0, 2, ... 18 bytes of arguments */
.if . - vgw_image_start != 0x57
        .error  "the notice is not 80 bytes: return stubs not at offset 0x57"
.endif
        .byte   0xCB
        .irp    bytes, 2, 4, 6, 8, 10, 12, 14, 16, 18
        .byte   0xCA
        .word   \bytes
        .endr

        /* 0x73: FunctionTable, the offset of each slot's far entry */
#include "far_entries.inc"

/* In: AL = slot, the host's SS:SP pointing at the near return into the
   slot's far entry, its far return address above that, and the argument
   words above it. Out: AX and DX the result, every other register (all 32
   bits), every segment register and the flags as the host had them.

   The argument words stay where the host pushed them: FS is the host's SS,
   and the dispatcher reads them at vgw_host_stack + 6 on (frame/args.hpp).
   PUSHAD keeps every general register in one instruction; the result goes
   into its AX and DX words, so that POPAD hands the host the result and the
   upper halves it had. */
#define FLAGS_BYTES 4
#define SAVED_AX (vgw_stack_top - FLAGS_BYTES - 4)
#define SAVED_DX (vgw_stack_top - FLAGS_BYTES - 12)

common_entry:
        movl    %esp, %cs:vgw_host_stack
        movw    %ss, %cs:vgw_host_stack + 4
        lssl    %cs:own_stack, %esp

        pushfl
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs

        movw    %cs:own_stack + 4, %ds
        movw    own_stack + 4, %es
        movw    vgw_host_stack + 4, %fs
        movw    window_segment, %gs
        cld

        andl    $0xFF, %eax             /* slot (an AND takes a clock less than MOVZX) */
        /* The handler's 32-bit return takes a 16-bit call's address and the
           zero word above it: the table holds a word a slot
           (frame/dispatch.cpp). */
        pushw   $0
        callw   *vgw_slot_handlers(,%eax,2)
        movw    %ax, SAVED_AX
        shrl    $16, %eax
        movw    %ax, SAVED_DX

        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        popfl
        lssl    %cs:vgw_host_stack, %esp
        ret

/* The top of the private stack and the image's segment, for LSS; the segment
   word is relocated. */
        .balign 2
own_stack:
        .long   vgw_stack_top
own_segment:
        .word   0
window_segment:
        .word   0xA000

/* ---- Constants and working variables ------------------------------------- */

        .section .rodata.vgw_device_name, "a", @progbits
        .globl  vgw_device_name
vgw_device_name:
        .asciz  VGW_DEVICE_NAME

        .section .bss.vgw_entry, "aw", @nobits
        .balign 4
        .globl  vgw_host_stack
vgw_host_stack:                         /* the host's ESP, then its SS (for LSS) */
        .skip   6

/* ---- Segment words the loader relocates ---------------------------------- */

        .section .vgw_relocs, "", @progbits
        .word   device_name_segment
        .word   own_segment

        .section .note.GNU-stack, "", @progbits
