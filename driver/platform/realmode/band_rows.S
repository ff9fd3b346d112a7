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
#include "span_bytes.inc"

/* Offsets in hw::BandRows */
#define B_TOP     0
#define B_BOTTOM  32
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

        .section .bss.vgw_band_rows, "aw", @nobits
vgw_br_lo:              /* the span's first and last columns from rowcol */
        .skip   2
vgw_br_hi:
        .skip   2
vgw_br_n:               /* the next event's row, then the rows up to it */
        .skip   2
vgw_br_ready:           /* `ready`, and 1 once a row is written */
        .skip   1

/* The edge run beside position BX (at BX + d): where it holds the row DX, the
   span widens by `widen` BX and its end is an event, else where it starts
   below the row, its start is. CX changed. */
.macro  EDGE    d, widen
        movzbw  B_TOP+(\d)(%bx,%si), %cx
        cmpw    %dx, %cx
        ja      1f
        movzbw  B_BOTTOM+(\d)(%bx,%si), %cx
        cmpw    %dx, %cx
        jb      3f
        \widen  %bx
        incw    %cx
1:      cmpw    vgw_br_n, %cx
        jae     3f
        movw    %cx, vgw_br_n
3:
.endm

        .section .text.vgw_band_rows, "ax", @progbits
/* uint16_t vgw_band_rows(hw::BandRows* g [AX], uint16_t count [DX], uint8_t ready [CL])

   `count` rows from g->row down, each on the screen and in the bank mapped.
   For each, a steps down while the run before it starts on or above the
   row, b steps down (not below a) while its run ends above the row; an edge
   run beside a or b that holds the row widens the span. Positions a to b
   then give the row's span, from rowcol + a to rowcol + b (mirrored: rowcol
   - b to rowcol - a), which is written; a > b: the row has none. With
   `ready` 0 the walk stops before the first row it would write. Returns the
   rows passed; g's rel, rowcol, a, b and offset are left at the next
   row. */
        .section .text.vgw_band_rows, "ax", @progbits
        .globl  vgw_band_rows
vgw_band_rows:
        save_kept
        movw    %ax, %si                /* SI: g, for the whole walk */
        movw    %dx, %bp                /* BP: the rows left */
        movb    %cl, vgw_br_ready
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
/* The rows on which nothing changes: up to the first row (the event, as the
   runs count it) on which a or b moves or an edge run starts or ends holding
   it. DX: the row. */
        movw    $0xFFFF, %ax
        movb    $0, %dh
        xchgw   %bx, %di                /* BX a, DI b */
        cmpw    B_K0(%si), %bx
        jle     1f
        movzbw  B_TOP-1(%bx,%si), %cx   /* a moves down at the run before it */
        cmpw    %cx, %ax
        jbe     1f
        movw    %cx, %ax
1:      xchgw   %bx, %di                /* BX b, DI a */
        cmpw    %di, %bx
        jl      2f
        movzbw  B_BOTTOM(%bx,%si), %cx  /* b moves down below its run */
        incw    %cx
        cmpw    %cx, %ax
        jbe     2f
        movw    %cx, %ax
2:      movw    %ax, vgw_br_n
        cmpw    %di, %bx
        jl      .Lbr_empty
/* An edge run that holds the row widens it. */
        cmpw    B_K1(%si), %bx
        jne     5f
        cmpw    $0, B_HI_EDGE(%si)
        je      5f
        EDGE    +1, incw
5:      xchgw   %bx, %di                /* BX a, DI b */
        cmpw    B_K0(%si), %bx
        jne     6f
        cmpw    $0, B_LO_EDGE(%si)
        je      6f
        EDGE    -1, decw
6:      cmpw    $0, B_MIRROR(%si)
        je      7f
        negw    %bx
        negw    %di
        xchgw   %bx, %di
7:      movw    %bx, vgw_br_lo          /* the span's columns from rowcol */
        movw    %di, vgw_br_hi
        cmpb    $0, vgw_br_ready
        je      .Lbr_done
        movb    $1, vgw_br_ready        /* rows are written: ready */
        call    .Lbr_count
        pushw   %bp
        movw    B_OFFSET(%si), %bp      /* BP: the row's window offset */
.Lbr_span:
        movw    B_ROWCOL(%si), %ax
        movw    vgw_br_lo, %bx
        addw    %ax, %bx                /* BX the first column, DI the last */
        movw    vgw_br_hi, %di
        addw    %ax, %di
/* The row: BX its first byte, DL the lead mask, DH the tail mask (0xFF:
   none), DI the whole bytes. */
        span_masks %bx, %di
        shrw    $3, %bx
        shrw    $3, %di
        subw    %bx, %di
        addw    %bp, %bx
        testw   %di, %di
        jz      .Lbr_one
16:     write_span_bytes
        movw    B_STEP(%si), %ax
        addw    %ax, B_ROWCOL(%si)
        subw    $-128, %bp
        decw    vgw_br_n
        jnz     .Lbr_span
        movw    %bp, B_OFFSET(%si)
        popw    %bp
        testw   %bp, %bp
        jnz     .Lbr_row
        jmp     .Lbr_done

/* Rows without a span, up to the next event. */
.Lbr_empty:
        call    .Lbr_count
1:      movw    B_STEP(%si), %ax
        addw    %ax, B_ROWCOL(%si)
        subw    $-128, B_OFFSET(%si)
        decw    vgw_br_n
        jnz     1b
        testw   %bp, %bp
        jnz     .Lbr_row
        jmp     .Lbr_done

/* vgw_br_n, the row of the next event, made the rows up to it (at most the
   rows left), taken from the rows left and added to rel. AX changed. */
.Lbr_count:
        movw    vgw_br_n, %ax
        subw    %dx, %ax
        cmpw    %bp, %ax
        jbe     1f
        movw    %bp, %ax
1:      movw    %ax, vgw_br_n
        subw    %ax, %bp
        addw    %ax, B_REL(%si)
        ret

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
