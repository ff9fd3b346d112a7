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
.if . - vgw_image_start != TABLE_OFFSET
        .error  "FunctionTable not at offset 0x73"
.endif
        .globl  vgw_function_table
vgw_function_table:
        .altmacro
        .macro  table_word n
        .word   far_entry_\n
        .endm
        .set    .Lslot, 0
        .rept   SLOT_COUNT
        table_word %.Lslot
        .set    .Lslot, .Lslot + 1
        .endr

/* ---- Far entries --------------------------------------------------------- */

        /* Each entry names its slot in AL (AX is part of the result) and
           joins the common entry. */
        .macro  far_entry n
far_entry_\n:
        movb    $\n, %al
        jmp     common_entry
        .endm

.if . - vgw_image_start != ENTRY_OFFSET
        .error  "driver_entry not at offset 0xDB"
.endif
        .globl  driver_entry
driver_entry:
        far_entry %ENTRY_SLOT

        .set    .Lslot, 0
        .rept   SLOT_COUNT
        far_entry %.Lslot
        .set    .Lslot, .Lslot + 1
        .endr
        .noaltmacro

/* In: AL = slot, the host's SS:ESP pointing at its return address, the
   argument words above it. Out: AX and DX the result, every other register
   (all 32 bits), every segment register and the flags as the host had them,
   and the arguments removed by the exit stub's RETF. */
common_entry:
        movb    %al, %cs:entry_slot
        movl    %esp, %cs:host_stack
        movw    %ss, %cs:host_stack + 4

        movw    %cs, %ax
        movw    %ax, %ss                /* no interrupt before the next move */
        movl    $vgw_stack_top, %esp

        pushfl
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs

        movw    %ax, %ds
        movw    %ax, %es
        cld

        /* The slot's words, and the exit stub that removes them. */
        movzbl  entry_slot, %ebx
        movzbl  vgw_slot_words(%bx), %ecx
        leaw    exit_stubs(%ecx, %ecx, 2), %si
        movw    %si, exit_target

        /* Copy them off the host's stack: words[0] is the last one pushed. */
        movw    $entry_words, %di
        movw    host_stack, %si
        addw    $4, %si                 /* above the far return address */
        movw    host_stack + 4, %ds
        rep movsw
        movw    %ax, %ds

        movw    $0xA000, %ax
        movw    %ax, %gs

        movl    %ebx, %eax              /* slot */
        movl    $entry_words, %edx      /* argument words */
        calll   vgw_dispatch
        movl    %eax, entry_result

        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        popfl
        movw    %cs:entry_result, %ax
        movw    %cs:entry_result + 2, %dx
        lssl    %cs:host_stack, %esp
        jmp     *%cs:exit_target

/* Exit stub n removes n argument words: three bytes each, so that the stub
   for n words is at exit_stubs + 3n. */
exit_stubs:
        .irp    bytes, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18
        .byte   0xCA
        .word   \bytes
        .endr
.if . - exit_stubs != 3 * (MAX_ARG_WORDS + 1)
        .error  "exit stubs are not three bytes each"
.endif

/* ---- Constants and working variables ------------------------------------- */

        .section .rodata.vgw_device_name, "a", @progbits
        .globl  vgw_device_name
vgw_device_name:
        .asciz  VGW_DEVICE_NAME

        .section .bss.vgw_entry, "aw", @nobits
        .balign 4
host_stack:                             /* the host's ESP, then its SS (for LSS) */
        .skip   6
exit_target:
        .skip   2
entry_result:
        .skip   4
entry_words:
        .skip   2 * MAX_ARG_WORDS
entry_slot:
        .skip   1

/* ---- Segment words the loader relocates ---------------------------------- */

        .section .vgw_relocs, "", @progbits
        .word   device_name_segment

        .section .note.GNU-stack, "", @progbits
