/* A 45-degree band's rows painted, in 16-bit code: hw::band_rows, the row
   painter of the wide lines' diagonal fill under OR (its runs in
   hw::BandRows, platform/hw.hpp).

   Called from the compiled code with its conventions: a 32-bit near call,
   the arguments in EAX, EDX and ECX, the result in AX; EBX, ESI, EDI and EBP
   kept (only their low halves are used here, and saved); GS = 0xA000, ES =
   DS, which it points at the window while it writes. A partial byte gets a
   latched write: a compare with the window byte loads the latches, then the
   byte is written; whole bytes are written without a read. */

        .code16

#include "kept_registers.inc"

/* Offsets in hw::BandRows */
#define B_TOP     0
#define B_BOTTOM  32
#define B_ROW     64
#define B_REL     66
#define B_ROWCOL  68
#define B_STEP    70
#define B_MIRROR  72
#define B_A       74
#define B_B       76
#define B_K0      78
#define B_K1      80
#define B_OFFSET  82
#define B_LO_EDGE 84
#define B_HI_EDGE 86

/* uint16_t vgw_band_rows(hw::BandRows* g [AX], uint16_t count [DX], uint8_t ready [CL])

   `count` rows from g->row down, each on the screen and in the bank mapped.
   For each, a steps down while the run before it starts on or above the
   row, b steps down (not below a) while its run ends above the row; an edge
   run beside a or b that holds the row widens the span. Positions a to b
   then give the row's span, from rowcol + a to rowcol + b (mirrored: rowcol
   - b to rowcol - a), which is written; a > b: the row has none. With
   `ready` 0 the walk stops before the first row it would write. Returns the
   rows passed; g's row, rel, rowcol, a, b and offset are left at the next
   row. */
        .section .text.vgw_band_rows, "ax", @progbits
        .globl  vgw_band_rows
vgw_band_rows:
        save_kept
        movw    %ax, %si                /* SI: g, for the whole walk */
        movw    %dx, %bp                /* BP: the rows left */
        pushw   %bp
        pushw   %es
        pushw   %gs
        popw    %es
        testw   %bp, %bp
        jz      .Lbr_done
.Lbr_row:
        movb    B_REL(%si), %dl         /* DL: the row as the runs count it */
        movw    B_A(%si), %bx
1:      cmpw    B_K0(%si), %bx
        jle     2f
        cmpb    %dl, B_TOP-1(%bx,%si)
        ja      2f
        decw    %bx
        jmp     1b
2:      movw    %bx, %di                /* DI: a */
        movw    %bx, B_A(%si)
        movw    B_B(%si), %bx
3:      cmpw    %di, %bx
        jl      4f
        cmpb    %dl, B_BOTTOM(%bx,%si)
        jae     4f
        decw    %bx
        jmp     3b
4:      movw    %bx, B_B(%si)
        cmpw    %di, %bx
        jl      .Lbr_next
/* An edge run that holds the row widens it. */
        cmpw    B_K1(%si), %bx
        jne     5f
        cmpw    $0, B_HI_EDGE(%si)
        je      5f
        cmpb    %dl, B_TOP+1(%bx,%si)
        ja      5f
        cmpb    %dl, B_BOTTOM+1(%bx,%si)
        jb      5f
        incw    %bx
5:      xchgw   %bx, %di                /* BX a, DI b */
        cmpw    B_K0(%si), %bx
        jne     6f
        cmpw    $0, B_LO_EDGE(%si)
        je      6f
        cmpb    %dl, B_TOP-1(%bx,%si)
        ja      6f
        cmpb    %dl, B_BOTTOM-1(%bx,%si)
        jb      6f
        decw    %bx
6:      movw    B_ROWCOL(%si), %ax
        cmpw    $0, B_MIRROR(%si)
        je      7f
        negw    %bx
        negw    %di
        xchgw   %bx, %di
7:      addw    %ax, %bx                /* BX the first column, DI the last */
        addw    %ax, %di
        testb   %cl, %cl
        jz      .Lbr_done
/* The row: BX its first byte, DL the lead mask, DH the tail mask (0xFF:
   none), DI the whole bytes. */
        pushw   %si
        movw    B_OFFSET(%si), %ax
        movw    %bx, %si
        movw    %si, %cx
        andb    $7, %cl
        movb    $0xFF, %dl
        shrb    %cl, %dl
        movw    %di, %cx
        andb    $7, %cl
        movb    $0x7F, %dh
        shrb    %cl, %dh
        notb    %dh
        shrw    $3, %bx
        addw    %ax, %bx
        shrw    $3, %si
        shrw    $3, %di
        subw    %si, %di
        jz      .Lbr_one
16:     incw    %di
        cmpb    $0xFF, %dl
        je      17f
        cmpb    %dl, %es:(%bx)
        movb    %dl, %es:(%bx)
        incw    %bx
        decw    %di
17:     cmpb    $0xFF, %dh
        je      18f
        decw    %di
18:     movw    %di, %cx
        jcxz    19f
        movb    $0xFF, %al
        movw    %bx, %di
        rep stosb
        movw    %di, %bx
19:     cmpb    $0xFF, %dh
        je      20f
        cmpb    %dh, %es:(%bx)
        movb    %dh, %es:(%bx)
20:     popw    %si
        movb    $1, %cl                 /* a row was written: ready */
.Lbr_next:
        incw    B_ROW(%si)
        incw    B_REL(%si)
        movw    B_STEP(%si), %ax
        addw    %ax, B_ROWCOL(%si)
        subw    $-128, B_OFFSET(%si)
        decw    %bp
        jnz     .Lbr_row
        jmp     .Lbr_done

.Lbr_one:
        andb    %dh, %dl
        movb    $0xFF, %dh
        jmp     16b

.Lbr_done:
        popw    %es
        popw    %ax
        subw    %bp, %ax
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
