/* Solid and dashed segments in 16-bit code: hw::line_draw, the Bresenham
   walks of the line primitives.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the others on the stack
   in 32-bit slots; EBX, ESI, EDI and EBP kept (only their low halves are
   used here, and saved), EAX, ECX and EDX not; GS = 0xA000. It calls the
   driver's vgw_program_bank in the same way. A byte is drawn by a latched
   write: a compare with the window byte loads the latches, then the byte is
   written. */

        .code16

#include "kept_registers.inc"

#define BANK_ROWS  512

/* The walk's state besides its registers. */
        .section .bss.vgw_line_walk, "aw", @nobits
vgw_walk_entry:         /* the loop of the walk's kind */
        .skip   2
vgw_walk_rest:          /* the rows after the bank changes */
        .skip   2
vgw_walk_end:           /* x major: window offset of the last pixel's byte */
        .skip   2
vgw_walk_end_mask:      /* x major: the last byte's bits up to the last pixel's */
        .skip   1
vgw_walk_dash:          /* x major: the mask ANDed into each byte, 0xFF solid */
        .skip   1
vgw_walk_bank:          /* the bank that need not be mapped again; 0xFF: none */
        .skip   1
vgw_walk_next:          /* the bank after the change; 2: no change left */
        .skip   1

/* BX x1, CX y1, AX y2 in the walk's order. Maps the first pixel's bank
   unless it is the one vgw_walk_bank holds; where the ends lie in different
   banks, sets the bank after the change and the rows before it (downwards
   512 - y1, upwards y1 - 511; none: 0). Leaves the first pixel's offset in
   BX, its bit in AH, AL 0; CX, DX, SI and DI changed. */
.macro  START_COMMON
        movw    %cx, %si
        movb    %bl, %cl
        andb    $7, %cl
        movb    $0x80, %dl
        shrb    %cl, %dl
        movw    %dx, %di                /* DL: the first pixel's bit */
        movb    $2, vgw_walk_next
        xorw    %cx, %cx
        movb    $0, %dh
        cmpw    $BANK_ROWS, %si
        jge     1f
        cmpw    $BANK_ROWS, %ax
        jl      2f
        movb    $1, vgw_walk_next
        movw    $BANK_ROWS, %cx
        subw    %si, %cx
        jmp     2f
1:      incb    %dh
        cmpw    $BANK_ROWS, %ax
        jge     2f
        movb    $0, vgw_walk_next
        movw    %si, %cx
        subw    $(BANK_ROWS - 1), %cx
2:      movw    %cx, vgw_walk_rest
        shlw    $7, %si
        shrw    $3, %bx
        addw    %si, %bx
        cmpb    vgw_walk_bank, %dh
        je      3f
        movb    %dh, %al
        calll   vgw_program_bank
3:      movw    %di, %ax
        movb    %al, %ah
        xorb    %al, %al
.endm

/* CX the rows: where the walk crosses into the other bank, the rows before
   the crossing now and the rest after it. */
.macro  SPLIT_ROWS
        cmpw    $0, vgw_walk_rest
        jne     2f
1:
.pushsection .text.vgw_line_draw_split, "ax", @progbits
2:      xchgw   %cx, vgw_walk_rest
        subw    %cx, vgw_walk_rest
        jmp     1b
.popsection
.endm

/* void vgw_line_draw(int16_t x1 [AX], int16_t y1 [DX], int16_t x2 [CX], int16_t y2, bool dashed,
                      uint8_t bank)

   Draws the segment from (x1, y1) to (x2, y2), both on the screen, with the
   colour and raster operation loaded; `bank` is the bank the driver has
   mapped (or another value when it does not know). An x-major segment (|dx|
   > |dy|, and for a dashed one |dx| = |dy| too) is walked from the end with
   the smaller x, a y-major one downwards from the end with the smaller y. The
   first pixel's bank is mapped afresh, but for a solid 45-degree segment
   (y major), which keeps it if it is mapped; where the walk crosses between
   rows 511 and 512 the other is mapped. Banks are mapped by the driver's
   vgw_program_bank.

   In the loops: BX the offset, AH the pixel's bit, AL the bits gathered (x
   major) or the dash pattern (y major), DX the term, SI `straight`, DI
   `turn`, BP the row step (x major), CX the rows left. */
        .section .text.vgw_line_draw, "ax", @progbits
        .globl  vgw_line_draw
vgw_line_draw:
        save_kept
        movw    %sp, %bp
        movw    %ax, %bx                /* BX x1, CX y1, DI x2, AX y2 */
        movw    %cx, %di
        movw    %dx, %cx
        movw    12(%bp), %ax
        movw    %di, %dx
        subw    %bx, %dx
        jns     1f
        negw    %dx
1:      movw    %ax, %si
        subw    %cx, %si
        jns     2f
        negw    %si
2:      pushw   %dx                     /* |dx| */
        pushw   %si                     /* |dy| */
        movb    $0xFF, vgw_walk_bank
        cmpw    %si, %dx
        jl      .Lstart_y
        jg      .Lstart_x
        cmpb    $0, 16(%bp)
        jne     .Lstart_x
        /* A solid 45-degree segment: the first bank is mapped only if it is not. */
        movb    20(%bp), %dl
        movb    %dl, vgw_walk_bank

/* y major, downwards from the end with the smaller y: the term starts at
   2|dx| - |dy|, x moves when it is positive; `straight` is 2|dx|, `turn`
   2|dx| - 2|dy|; |dy| + 1 pixels. Dashed, the pattern 0xCC turns left a
   pixel at a time: pixels 0 and 1 of every 4 are drawn. */
.Lstart_y:
        cmpw    %ax, %cx
        jle     1f
        xchgw   %bx, %di
        xchgw   %cx, %ax
1:      movw    $.Ly_right, %dx
        cmpw    %di, %bx
        jle     2f
        movw    $.Ly_left, %dx
2:      cmpb    $0, 16(%bp)
        je      3f
        movw    $.Ly_right_dashed, %dx
        cmpw    %di, %bx
        jle     3f
        movw    $.Ly_left_dashed, %dx
3:      movw    %dx, vgw_walk_entry
        START_COMMON
        movb    $0xCC, %al
        popw    %cx
        popw    %dx
        shlw    $1, %dx
        movw    %dx, %si
        subw    %cx, %dx
        movw    %dx, %di
        subw    %cx, %di
        incw    %cx
        SPLIT_ROWS
        jmpw    *vgw_walk_entry

/* x major, from the end with the smaller x: the term starts at -|dx| - 1,
   so that adding `straight` (2|dy|) gives a term whose sign the addition
   answers; a step to the next row adds `turn` (-2|dx|) and the row step,
   128 downwards and -128 upwards. |dy| runs before the last, which ends at
   the last byte. Dashed, each byte is ANDed with 0xCC turned right by x1 AND
   3: columns x1, x1 + 1, x1 + 4, x1 + 5 ... */
.Lstart_x:
        cmpw    %di, %bx
        jle     1f
        xchgw   %bx, %di
        xchgw   %cx, %ax
1:      movw    $128, %dx
        cmpw    %ax, %cx
        jle     2f
        negw    %dx
2:      pushw   %dx                     /* the row step */
        pushw   %cx
        movw    %di, %cx
        andb    $7, %cl
        movw    $0xFF80, %dx
        shrw    %cl, %dx
        movb    %dl, vgw_walk_end_mask
        movw    %ax, %dx
        shlw    $7, %dx
        movw    %di, %cx
        shrw    $3, %cx
        addw    %cx, %dx
        movw    %dx, vgw_walk_end
        movw    $.Lx_solid, vgw_walk_entry
        movb    $0xFF, vgw_walk_dash
        cmpb    $0, 16(%bp)
        je      3f
        movw    $.Lx_dashed, vgw_walk_entry
        movb    %bl, %cl
        andb    $3, %cl
        movw    $0xCCCC, %dx
        shrw    %cl, %dx
        movb    %dl, vgw_walk_dash
3:      popw    %cx
        START_COMMON
        popw    %bp
        popw    %cx
        popw    %dx
        movw    %cx, %si
        shlw    $1, %si
        notw    %dx
        movw    %dx, %di
        incw    %di
        shlw    $1, %di
        SPLIT_ROWS
        testw   %cx, %cx
        jz      .Lx_done
        jmpw    *vgw_walk_entry

/* x major: each pixel's bit joins the byte's bits and turns right; a byte
   whose last pixel is reached is complete and written. The term's sign then
   says whether the run goes on in this row; if not, the run's last byte is
   written (unless the run ended on a byte's last pixel), the term takes its
   turn and the offset steps a row. Dashed, each byte is ANDed with the dash
   mask before it is written, and not written when no pixel is left in it. */
.macro  XMAJOR  dashed
1:      orb     %ah, %al
        rorb    $1, %ah
        jc      3f
        addw    %si, %dx
        js      1b
.if \dashed
        andb    vgw_walk_dash, %al
        jz      2f
.endif
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
2:      xorb    %al, %al
        addw    %di, %dx
        addw    %bp, %bx
        loop    1b
        jmp     .Lx_done
3:
.if \dashed
        andb    vgw_walk_dash, %al
        jz      4f
.endif
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
4:      incw    %bx
        xorb    %al, %al
        addw    %si, %dx
        js      1b
        jmp     2b
.endm

.Lx_solid:
        XMAJOR  0
.Lx_dashed:
        XMAJOR  1

/* y major, downwards: the pixel, then a row down; when the term is positive
   x moves too: the bit turns, and the carry of the turn moves the offset into
   the next byte. Dashed, the pattern in AL turns left a pixel and its carry
   says whether the pixel is drawn. */
.macro  YMAJOR  turn, carry, dashed
1:
.if \dashed
        rolb    $1, %al
        jnc     2f
.endif
        cmpb    %ah, %gs:(%bx)
        movb    %ah, %gs:(%bx)
2:      subw    $-128, %bx
        testw   %dx, %dx
        jle     3f
        addw    %di, %dx
        \turn   $1, %ah
        \carry  $0, %bx
        loop    1b
        jmp     .Ly_done
3:      addw    %si, %dx
        loop    1b
        jmp     .Ly_done
.endm

.Ly_right:
        YMAJOR  rorb, adcw, 0
.Ly_right_dashed:
        YMAJOR  rorb, adcw, 1
.Ly_left:
        YMAJOR  rolb, sbbw, 0
.Ly_left_dashed:
        YMAJOR  rolb, sbbw, 1

/* The rows walked: on into the other bank, or done. */
.Ly_done:
        cmpb    $2, vgw_walk_next
        jne     .Lcross
        restore_kept_and_return

.Lcross:
        pushw   %ax
        pushw   %dx
        movb    vgw_walk_next, %al
        movb    $2, vgw_walk_next
        calll   vgw_program_bank
        popw    %dx
        popw    %ax
        movw    vgw_walk_rest, %cx
        testw   %cx, %cx
        jz      .Lx_done
        jmpw    *vgw_walk_entry

.Lx_done:
        cmpb    $2, vgw_walk_next
        jne     .Lcross

/* The last run of an x-major walk: from the current pixel to the byte at
   vgw_walk_end; each byte ANDed with the dash mask and, when a pixel is left
   in it, given a latched write. */
.Lwalk_last:
        movw    vgw_walk_end, %dx
        movb    %ah, %al
        movb    vgw_walk_dash, %ah
        addb    %al, %al                /* the pixel's bit and every bit right of it */
        decb    %al
        cmpw    %dx, %bx
        je      3f
        andb    %ah, %al
        jz      1f
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
1:      incw    %bx
        movb    $0xFF, %al
2:      cmpw    %dx, %bx
        je      3f
        cmpb    %ah, %gs:(%bx)
        movb    %ah, %gs:(%bx)
        incw    %bx
        jmp     2b
3:      andb    vgw_walk_end_mask, %al
        andb    %ah, %al
        jz      .Lwalk_finished
        cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
.Lwalk_finished:
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
