/* The VESA BIOS asked for mode 0x104, in 16-bit code: hw::vesa_mode_set.

   Called from the compiled code with its conventions: a 32-bit near call,
   the arguments in EAX and EDX, the result in AL; EBX, ESI, EDI and EBP kept
   (only their low halves are used here, and saved); ES = DS = SS, which it
   points at the ScratchBuffer while it reads the BIOS's blocks; FS is free
   and takes the mode list's segment. The BIOS may change every register but
   BP and the segment registers. */

        .code16

#include "kept_registers.inc"

/* Words a block must hold: the word at `offset` of the block, masked, from
   `low` to `high` (7 bytes: offset byte, mask, low, high). */
        .section .rodata.vgw_vesa_expected, "a"
vgw_vesa_info_expected:                 /* "VESA", version 1.2 or later */
        .byte 0x00
        .word 0xFFFF, 0x4556, 0x4556
        .byte 0x02
        .word 0xFFFF, 0x4153, 0x4153
        .byte 0x04
        .word 0xFFFF, 0x0102, 0xFFFF
vgw_vesa_mode_expected:
        .byte 0x00                      /* supported, with the extended information */
        .word 0x0003, 0x0003, 0x0003
        .byte 0x04                      /* a granularity from 1 to 64 KB */
        .word 0xFFFF, 1, 64
        .byte 0x06                      /* a 64 KB window */
        .word 0xFFFF, 64, 64
        .byte 0x10                      /* 128 bytes a row */
        .word 0xFFFF, 128, 128
        .byte 0x12                      /* 1024 x 768 */
        .word 0xFFFF, 1024, 1024
        .byte 0x14
        .word 0xFFFF, 768, 768
        .byte 0x18                      /* four planes, four bits a pixel */
        .word 0xFFFF, 0x0404, 0x0404
        .byte 0x1B                      /* the planar memory model */
        .word 0x00FF, 3, 3

#define VESA_MODE       0x0104
#define MODE_BLOCK      0x0200          /* the mode block follows the 512-byte info block */
#define L_OUT           -10(%bp)        /* near address of the caller's record */
#define L_SCRATCH       -12(%bp)
#define L_RECORD        -20             /* the record built, 8 bytes */

/* bool vgw_vesa_mode_set(uint16_t scratch [AX], hw::VesaWindows* out [DX])

   Asks the VESA BIOS for its info block (4F00h at scratch:0) and mode
   0x104's block (4F01h at scratch:0x200) and sets the mode, keeping video
   memory (4F02h, BX 0x8104), when the blocks show it as the driver draws it:
   "VESA" 1.2 or later, 0x104 among the first 256 modes of its list (ended by
   0xFFFF), supported, a 64 KB window of a granularity of 1 to 64 KB that
   divides 64, 128 bytes a row, 1024 x 768, four planes and four bits a
   pixel, planar, a readable and a writable window at A000. Returns 1 and
   fills `out` then; else 0, `out` unwritten. */
        .section .text.vgw_vesa_mode_set, "ax", @progbits
        .globl  vgw_vesa_mode_set
vgw_vesa_mode_set:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        pushw   %bx
        pushw   %es
        pushw   %dx
        pushw   %ax
        subw    $8, %sp
        movw    %ax, %es
        movw    $0x4F00, %ax
        xorw    %bx, %bx
        xorw    %cx, %cx
        xorw    %di, %di
        call    .Lvbe
        jne     .Lrefuse
        xorw    %bx, %bx
        movw    $vgw_vesa_info_expected, %si
        movw    $3, %cx
        call    .Lholds
        jc      .Lrefuse
        movw    %es:0x0E, %si           /* the mode list */
        movw    %es:0x10, %fs
        movb    $255, %cl
1:      movw    %fs:(%si), %ax
        cmpw    $VESA_MODE, %ax
        je      2f
        incw    %ax                     /* 0xFFFF ends the list */
        jz      .Lrefuse
        subb    $1, %cl
        jc      .Lrefuse
        addw    $2, %si
        jmp     1b
2:      movw    $0x4F01, %ax
        xorw    %bx, %bx
        movw    $VESA_MODE, %cx
        movw    $MODE_BLOCK, %di
        call    .Lvbe
        jne     .Lrefuse
        movw    $MODE_BLOCK, %bx
        movw    $vgw_vesa_mode_expected, %si
        movw    $8, %cx
        call    .Lholds
        jc      .Lrefuse
        movw    $64, %ax                /* the granularity, 1 to 64, divides 64 */
        divb    %es:MODE_BLOCK+4
        testb   %ah, %ah
        jnz     .Lrefuse
        movb    %al, L_RECORD+4(%bp)    /* step */
        movb    $0x03, %al              /* a window that exists and can be read */
        call    .Lwindow
        jc      .Lrefuse
        movb    %bl, L_RECORD+5(%bp)
        movb    $0x05, %al              /* and one that can be written */
        call    .Lwindow
        jc      .Lrefuse
        movb    %bl, L_RECORD+6(%bp)
        movb    $0, L_RECORD+7(%bp)
        movw    %es:MODE_BLOCK+0x0C, %ax        /* the window function */
        movw    %ax, L_RECORD(%bp)
        movw    %es:MODE_BLOCK+0x0E, %ax
        movw    %ax, L_RECORD+2(%bp)
        movw    $0x4F02, %ax
        movw    $VESA_MODE | 0x8000, %bx        /* bit 15: the BIOS keeps video memory */
        xorw    %cx, %cx
        xorw    %di, %di
        movw    %di, %es
        call    .Lvbe
        jne     .Lrefuse
        pushw   %ds
        popw    %es
        leaw    L_RECORD(%bp), %si
        movw    L_OUT, %di
        movw    $4, %cx
        rep movsw
        movw    $1, %ax
        jmp     3f
.Lrefuse:
        xorw    %ax, %ax
3:      leaw    -8(%bp), %sp
        popw    %es
        restore_kept_and_return

/* A VESA function: AX, BX, CX and ES:DI in, DX 0. ZF set when it reports
   success (AX 0x004F); ES back at the ScratchBuffer. */
.Lvbe:  xorw    %dx, %dx
        pushw   %bp
        int     $0x10
        popw    %bp
        movw    L_SCRATCH, %es
        cmpw    $0x004F, %ax
        ret

/* CX entries from SI of the table above checked against the block at ES:BX.
   CF set when a word lies outside its range. */
.Lholds:
        movzbw  (%si), %di
        movw    %es:(%bx,%di), %ax
        andw    1(%si), %ax
        cmpw    3(%si), %ax
        jb      5f
        cmpw    5(%si), %ax
        ja      5f
        addw    $7, %si
        loop    .Lholds
        clc
        ret
5:      stc
        ret

/* The window of the mode block (0 A, 1 B) whose attributes hold the bits of
   AL (bit 0: it exists) and whose segment is A000: in BX, CF clear; CF set
   when neither is. */
.Lwindow:
        xorw    %bx, %bx
6:      movb    %es:MODE_BLOCK+2(%bx), %ah
        andb    %al, %ah
        cmpb    %al, %ah
        jne     7f
        movw    %bx, %si
        addw    %si, %si
        cmpw    $0xA000, %es:MODE_BLOCK+8(%si)
        je      8f
7:      incw    %bx
        cmpw    $2, %bx
        jb      6b
        stc
8:      ret

        .section .note.GNU-stack, "", @progbits
