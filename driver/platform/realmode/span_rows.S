/* The rows of a span in 16-bit code: hw::span_rows, the row writer of the
   rectangles and of horizontal segments (the shape is hw::SpanShape, in
   platform/hw.hpp), and hw::column_run, that of vertical ones.

   Called from the compiled code with its conventions: a 32-bit near call,
   the arguments in EAX, EDX and ECX, the result in AX; EBX, ESI, EDI and EBP
   kept (only their low halves are used here, and saved); GS = 0xA000, ES =
   DS, which it points at the window while it writes. A partial byte gets a
   latched write: a compare with the window byte loads the latches, then the
   byte is written. */

        .code16

#include "kept_registers.inc"

/* Offsets in hw::SpanShape */
#define S_FIRST    0
#define S_WHOLE    2
#define S_LEAD     4
#define S_TAIL     5
#define S_FILL     6
#define S_HAS_LEAD 7
#define S_HAS_TAIL 8
#define S_HOW      9

        .section .bss.vgw_span_rows, "aw", @nobits
vgw_span_first:
        .skip   2
vgw_span_whole:
        .skip   2

/* One loop for each way of writing the whole bytes, so that no row asks:
   each row's partial first byte (DL, 0: none), its whole bytes as `middle`
   writes them from ES:DI on (AL the data), its partial last byte (DH, 0:
   none); BX the row's offset, BP the rows left. */
.macro  SPAN_ROWS middle
1:      movw    %bx, %di
        addw    vgw_span_first, %di
        testb   %dl, %dl
        jz      2f
        cmpb    %dl, %es:(%di)
        movb    %dl, %es:(%di)
        incw    %di
2:      \middle
        testb   %dh, %dh
        jz      3f
        cmpb    %dh, %es:(%di)
        movb    %dh, %es:(%di)
3:      subw    $-128, %bx
        decw    %bp
        jnz     1b
        jmp     .Lspan_done
.endm

/* uint16_t vgw_span_rows(uint16_t row [AX], uint16_t rows [DX], const hw::SpanShape* shape [CX])

   Writes `rows` rows of the span from the row at window offset `row` down,
   128 bytes apart, and returns the offset of the row after the last. */
        .section .text.vgw_span_rows, "ax", @progbits
        .globl  vgw_span_rows
vgw_span_rows:
        save_kept
        movw    %ax, %bx
        movw    %dx, %bp
        testw   %bp, %bp
        jz      .Lspan_return
        movw    %cx, %si
        pushw   %es
        pushw   %gs
        popw    %es
        movw    S_FIRST(%si), %ax
        movw    %ax, vgw_span_first
        movw    S_WHOLE(%si), %cx
        movw    %cx, vgw_span_whole
        xorw    %dx, %dx
        cmpb    $0, S_HAS_LEAD(%si)
        je      1f
        movb    S_LEAD(%si), %dl
1:      cmpb    $0, S_HAS_TAIL(%si)
        je      2f
        movb    S_TAIL(%si), %dh
2:      movb    S_FILL(%si), %al
        movb    S_HOW(%si), %ah
        testw   %cx, %cx
        jz      .Lspan_edges
        cmpb    $1, %ah
        jb      .Lspan_store
        je      .Lspan_latched

/* Each whole byte read and written back with the value read (read mode 1
   with every colour "don't care" makes that a latched write of 0xFF). */
        SPAN_ROWS "movw vgw_span_whole, %cx; movw %di, %si; rep movsb %es:(%si), %es:(%di)"
/* Whole bytes written without a read: the latches do not matter. */
.Lspan_store:
        SPAN_ROWS "movw vgw_span_whole, %cx; rep stosb"
/* A latched write for each whole byte. */
.Lspan_latched:
        SPAN_ROWS "movw vgw_span_whole, %cx; 4: cmpb %al, %es:(%di); stosb; loop 4b"
/* No whole bytes. */
.Lspan_edges:
        SPAN_ROWS ""

.Lspan_done:
        popw    %es
.Lspan_return:
        movw    %bx, %ax
        restore_kept_and_return

/* void vgw_column_run(int16_t x [AX], int16_t y1 [DX], int16_t y2 [CX], uint8_t mask, uint8_t bank)

   A latched write of `mask` in the byte column of x in each row from y1 to
   y2 (y1 <= y2, on the screen), 128 bytes apart. `bank` is the bank the
   driver has mapped: row y1's is mapped unless it is that one, and bank 1
   where the rows cross from 511 to 512, by the driver's vgw_program_bank. */
        .section .text.vgw_column_run, "ax", @progbits
        .globl  vgw_column_run
vgw_column_run:
        save_kept
        movw    %sp, %bp
        movw    %ax, %bx
        shrw    $3, %bx
        movw    %dx, %si                /* SI y1, DI y2 */
        movw    %cx, %di
        movw    %si, %ax
        shlw    $7, %ax
        addw    %ax, %bx
        xorb    %al, %al
        cmpw    $512, %si
        jl      1f
        incb    %al
1:      cmpb    16(%bp), %al
        je      2f
        calll   vgw_program_bank
2:      movw    %di, %cx
        subw    %si, %cx
        incw    %cx
        movb    12(%bp), %al
        cmpw    $512, %si
        jge     4f
        cmpw    $512, %di
        jl      4f
        /* rows 511 and 512 both: 512 - y1 rows in bank 0, the rest in bank 1 */
        movw    $512, %dx
        subw    %si, %dx
        subw    %dx, %cx
        xchgw   %cx, %dx
3:      cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
        subw    $-128, %bx
        decw    %cx
        jnz     3b
        pushw   %dx
        movb    $1, %al
        calll   vgw_program_bank
        popw    %cx
        movb    12(%bp), %al
4:      cmpb    %al, %gs:(%bx)
        movb    %al, %gs:(%bx)
        subw    $-128, %bx
        decw    %cx
        jnz     4b
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
