/* Bitmap rows in 16-bit code: hw::bitmap_rows, the row writer of the blit.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the others on the stack
   in 32-bit slots; EBX, ESI, EDI and EBP kept (only their low halves are
   used here, and saved); GS = 0xA000; FS is free and holds the source's
   segment. Each window byte gets a latched write: a compare with the window
   byte loads the latches, then the byte is written. */

        .code16

#include "kept_registers.inc"

/* void vgw_bitmap_rows(uint16_t offset [AX], uint16_t from [DX], uint16_t segment [CX],
                        uint16_t stride, uint16_t rows, uint16_t bytes, uint8_t shift,
                        bool map_bank_1)

   Writes `rows` rows (at least 1) of `bytes` source bytes each (at least
   1), the rows `stride` bytes apart from segment:from on (the offset
   wrapping), to the window from `offset` on, 128 bytes a row. With `shift`
   (x AND 7) 0 each byte is written as it is; otherwise each window byte is
   the source word of the byte and the one before, shifted right by
   `shift`, and one byte more ends the row with the last byte's bits that
   are left. Where the window offset wraps to the next bank (row 511 to
   512) and map_bank_1 says so, bank 1 is mapped by vgw_program_bank. */
        .section .text.vgw_bitmap_rows, "ax", @progbits
        .globl  vgw_bitmap_rows
vgw_bitmap_rows:
        save_kept
        movw    %sp, %bp
        movw    %ax, %bx
        movw    %dx, %si
        movw    %cx, %fs
        movb    24(%bp), %cl            /* the shift */
1:      pushw   %si
        movw    20(%bp), %di            /* the bytes left in the row */
        testb   %cl, %cl
        jnz     3f
2:      movb    %fs:(%si), %al
        incw    %si
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
        incw    %bx
        decw    %di
        jnz     2b
        jmp     5f
3:      xorw    %dx, %dx
4:      movb    %dl, %dh
        movb    %fs:(%si), %dl
        incw    %si
        movw    %dx, %ax
        shrw    %cl, %ax
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
        incw    %bx
        decw    %di
        jnz     4b
        movb    %cl, %ch
        negb    %cl
        addb    $8, %cl                 /* 8 - shift */
        movb    %dl, %al
        shlb    %cl, %al
        movb    %ch, %cl
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
5:      popw    %si
        decw    16(%bp)
        jz      7f
        addw    12(%bp), %si
        /* the next row: the row's first byte, 128 on */
        subw    20(%bp), %bx
        subw    $-128, %bx
        cmpw    $128, %bx
        jae     1b
        cmpb    $0, 28(%bp)
        je      1b
        movb    $0, 28(%bp)
        pushw   %cx
        movb    $1, %al
        calll   vgw_program_bank
        popw    %cx
        jmp     1b
7:      restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
