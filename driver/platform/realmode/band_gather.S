/* A 45-degree band's lines gathered as runs on the screen's diagonals, in
   16-bit code: hw::band_gather, the diagonal fill's gathering under OR (its
   arguments and runs in hw::BandGather, platform/hw.hpp).

   Called from the compiled code with its conventions: a 32-bit near call,
   the argument in EAX, the result in AL; EBX, ESI, EDI and EBP kept (only
   their low halves are used here, and saved); ES = DS. FS is free and takes
   the ScaleTable's segment. */

        .code16

#include "kept_registers.inc"

/* Offsets in hw::BandGather */
#define G_TOP      0
#define G_BOTTOM   32
#define G_STEP     70
#define G_INDEX    90
#define G_SX       98
#define G_SY       100
#define G_LINES    102
#define G_CENTRE   104
#define G_SEGMENT  106
#define G_LAST     108
#define G_ORG_X    110
#define G_ORG_Y    112
#define G_BASE     114
#define G_ORIGIN   116
#define G_CUR      118
#define G_PREV     126
#define G_BANK     134
#define G_FAILED   135
#define G_CENTRE_BANK 136
/* The hw::BandRows fields set for painting */
#define G_ROW      64
#define G_REL      66
#define G_ROWCOL   68
#define G_MIRROR   72
#define G_A        74
#define G_B        76
#define G_K0       78
#define G_K1       80
#define G_LO_EDGE  84
#define G_HI_EDGE  86
#define G_ENDROW   88

/* One end mapped: index J's entry (clamped to the last) plus the origin,
   into cur[J]; the index moves on by its step. */
.macro  MAP_END j, step, org
        movw    G_INDEX+2*\j(%si), %bx
        movw    \step(%si), %ax
        addw    %bx, %ax
        movw    %ax, G_INDEX+2*\j(%si)
        cmpw    G_LAST(%si), %bx
        jbe     1f
        movw    G_LAST(%si), %bx
1:      shlw    $1, %bx
        movw    %fs:(%bx), %ax
        addw    \org(%si), %ax
        movw    %ax, G_CUR+2*\j(%si)
.endm

/* uint8_t vgw_band_gather(hw::BandGather* g [AX])

   The band's lines, from i = -off on: for each i the ends are mapped; the
   first line is gathered, then for each i whose ends moved, the line between
   i - 1 and i (start x and end y from i, the rest from i - 1) and the line
   at i. Returns 0 when a line fails to join the runs or the centre line has
   an end off the screen, else 1 with the centre line's bank. */
        .section .text.vgw_band_gather, "ax", @progbits
        .globl  vgw_band_gather
vgw_band_gather:
        save_kept
        movw    %ax, %si                /* SI: g, for the whole walk */
        movw    G_SEGMENT(%si), %fs
        movw    %si, %di                /* every run empty: tops 0xFF, bottoms 0 */
        movw    $16, %cx
        movw    $0xFFFF, %ax
        rep stosw
        movw    $16, %cx
        xorw    %ax, %ax
        rep stosw
        movb    %al, G_FAILED(%si)
        movw    G_LINES(%si), %bp       /* BP: the lines left */
.Lbg_line:
        MAP_END 0, G_SX, G_ORG_X
        MAP_END 1, G_SY, G_ORG_Y
        MAP_END 2, G_SX, G_ORG_X
        MAP_END 3, G_SY, G_ORG_Y
        cmpw    G_LINES(%si), %bp
        jne     .Lbg_next
/* The first line: the diagonals run from its own across the band the way x
   moves, the rows from just above it, or to just above row 255, the way y
   moves. */
        movw    G_CUR(%si), %ax
        movw    G_CUR+2(%si), %bx
        cmpw    $0, G_STEP(%si)
        jl      1f
        negw    %bx
1:      addw    %bx, %ax                /* d = x - step * y */
        subw    $2, %ax
        cmpw    $0, G_SX(%si)
        jg      2f
        subw    $27, %ax
2:      movw    %ax, G_BASE(%si)
        movw    G_CUR+2(%si), %ax
        movw    G_CUR+6(%si), %bx
        cmpw    %bx, %ax
        jle     3f
        xchgw   %ax, %bx                /* AX the upper row, BX the lower */
3:      subw    $2, %ax
        cmpw    $0, G_SY(%si)
        jg      4f
        leaw    -253(%bx), %ax
4:      movw    %ax, G_ORIGIN(%si)
        movw    G_CUR(%si), %ax
        movw    G_CUR+2(%si), %bx
        movw    G_CUR+4(%si), %cx
        movw    G_CUR+6(%si), %dx
        call    .Lbg_segment
        jmp     .Lbg_joined
.Lbg_next:
        movw    G_CUR(%si), %ax
        movw    G_CUR+2(%si), %bx
        movw    G_CUR+4(%si), %cx
        movw    G_CUR+6(%si), %dx
        cmpw    G_PREV(%si), %ax
        jne     5f
        cmpw    G_PREV+2(%si), %bx
        jne     5f
        cmpw    G_PREV+4(%si), %cx
        jne     5f
        cmpw    G_PREV+6(%si), %dx
        je      .Lbg_joined
/* The line between: skipped where it is the line at i - 1 (its start x and
   end y did not move) or the one at i (its start y and end x did not),
   which is gathered anyway, or was. */
5:      cmpw    G_PREV(%si), %ax
        jne     6f
        cmpw    G_PREV+6(%si), %dx
        je      7f
6:      cmpw    G_PREV+2(%si), %bx
        jne     8f
        cmpw    G_PREV+4(%si), %cx
        je      7f
8:      movw    G_PREV+2(%si), %bx
        movw    G_PREV+4(%si), %cx
        call    .Lbg_segment
        movw    G_CUR(%si), %ax
        movw    G_CUR+2(%si), %bx
        movw    G_CUR+4(%si), %cx
        movw    G_CUR+6(%si), %dx
7:      call    .Lbg_segment
.Lbg_joined:
        cmpb    $0, G_FAILED(%si)
        jne     .Lbg_fail
        cmpw    G_CENTRE(%si), %bp
        jne     9f
        cmpw    $1023, G_CUR(%si)
        ja      .Lbg_fail
        cmpw    $1023, G_CUR+4(%si)
        ja      .Lbg_fail
        cmpw    $767, G_CUR+2(%si)
        ja      .Lbg_fail
        cmpw    $767, G_CUR+6(%si)
        ja      .Lbg_fail
        movb    G_BANK(%si), %al
        movb    %al, G_CENTRE_BANK(%si)
9:      movw    G_CUR(%si), %ax
        movw    %ax, G_PREV(%si)
        movw    G_CUR+2(%si), %ax
        movw    %ax, G_PREV+2(%si)
        movw    G_CUR+4(%si), %ax
        movw    %ax, G_PREV+4(%si)
        movw    G_CUR+6(%si), %ax
        movw    %ax, G_PREV+6(%si)
        decw    %bp
        jnz     .Lbg_line
/* The runs' stretch, k0 (DI) to k1 (DX): the runs with rows, none between
   them without; the runs at its ends may lie within their neighbours' rows
   (edge runs); in between, tops and bottoms fall or stay from position to
   position. Else the band is not painted a span a row. */
        xorw    %bx, %bx
1:      movb    G_TOP(%bx,%si), %al
        cmpb    G_BOTTOM(%bx,%si), %al
        jbe     2f
        incw    %bx
        cmpw    $32, %bx
        jb      1b
        jmp     .Lbg_fail
2:      movw    %bx, %di
3:      movw    %bx, %dx
4:      incw    %bx
        cmpw    $32, %bx
        jae     5f
        movb    G_TOP(%bx,%si), %al
        cmpb    G_BOTTOM(%bx,%si), %al
        ja      4b
        movw    %bx, %cx
        decw    %cx
        cmpw    %dx, %cx                /* a run after a gap */
        jne     .Lbg_fail
        jmp     3b
5:      xorw    %ax, %ax
        movw    %ax, G_LO_EDGE(%si)
        movw    %ax, G_HI_EDGE(%si)
        cmpw    %di, %dx
        jle     6f
        movw    %di, %bx
        movb    G_TOP(%bx,%si), %al
        cmpb    G_TOP+1(%bx,%si), %al
        jb      6f
        movb    G_BOTTOM(%bx,%si), %al
        cmpb    G_BOTTOM+1(%bx,%si), %al
        ja      6f
        movw    $1, G_LO_EDGE(%si)
        incw    %di
6:      cmpw    %di, %dx
        jle     7f
        movw    %dx, %bx
        movb    G_TOP(%bx,%si), %al
        cmpb    G_TOP-1(%bx,%si), %al
        jb      7f
        movb    G_BOTTOM(%bx,%si), %al
        cmpb    G_BOTTOM-1(%bx,%si), %al
        ja      7f
        movw    $1, G_HI_EDGE(%si)
        decw    %dx
7:      movw    %di, %bx
8:      cmpw    %dx, %bx
        jge     9f
        incw    %bx
        movb    G_TOP(%bx,%si), %al
        cmpb    G_TOP-1(%bx,%si), %al
        ja      .Lbg_fail
        movb    G_BOTTOM(%bx,%si), %al
        cmpb    G_BOTTOM-1(%bx,%si), %al
        ja      .Lbg_fail
        jmp     8b
/* Set for painting from the stretch's first row: position k1's top. */
9:      movw    %di, G_K0(%si)
        movw    %dx, G_K1(%si)
        movw    %dx, G_B(%si)
        incw    %dx
        movw    %dx, G_A(%si)
        movzbw  G_TOP(%bx,%si), %ax     /* BX k1: the first row is its top */
        movw    %ax, G_REL(%si)
        movw    %di, %bx
        movzbw  G_BOTTOM(%bx,%si), %cx  /* the last, k0's bottom */
        addw    G_ORIGIN(%si), %cx
        movw    %cx, G_ENDROW(%si)
        addw    G_ORIGIN(%si), %ax
        movw    %ax, G_ROW(%si)
        movw    G_BASE(%si), %cx        /* rowcol: base (+ 31 mirrored) + step row */
        xorw    %dx, %dx
        cmpw    $0, G_STEP(%si)
        jge     10f
        negw    %ax
        addw    $31, %cx
        incw    %dx
10:     movw    %dx, G_MIRROR(%si)
        addw    %cx, %ax
        movw    %ax, G_ROWCOL(%si)
        movb    $1, %al
        restore_kept_and_return
.Lbg_fail:
        xorb    %al, %al
        restore_kept_and_return

/* The segment from (AX, BX) to (CX, DX) as `line` draws it, joined to the
   runs: nothing with an end off the screen; a walk within one step of 45
   degrees (x major from the smaller x, else downwards) leaves its diagonal
   at most once, x major by +1 after the two pixels of its (n / 2)-th row, y
   major by -step after its (n / 2)-th row, n its shorter side; anything else
   fails. The walk leaves the bank of its last pixel. AX to DX and DI
   changed. */
.Lbg_segment:
        cmpw    $1023, %ax
        ja      .Lbs_done
        cmpw    $1023, %cx
        ja      .Lbs_done
        cmpw    $767, %bx
        ja      .Lbs_done
        cmpw    $767, %dx
        ja      .Lbs_done
        pushw   %bp
        movw    %cx, %di
        subw    %ax, %di                /* DI: dx */
        movw    %dx, %bp
        subw    %bx, %bp                /* BP: dy */
        pushw   %ax
        pushw   %dx
        movw    %di, %ax                /* |dx| > |dy|: x major (on the stack: 1) */
        cwtd
        xorw    %dx, %ax
        subw    %dx, %ax
        pushw   %ax
        movw    %bp, %ax
        cwtd
        xorw    %dx, %ax
        subw    %dx, %ax
        popw    %dx                     /* DX |dx|, AX |dy| */
        cmpw    %ax, %dx
        popw    %dx
        popw    %ax
        jg      .Lbs_x
/* y major or 45 degrees: walked downwards; along dy, across dx */
        testw   %bp, %bp
        jns     1f
        xchgw   %ax, %cx
        xchgw   %bx, %dx
        negw    %di
        negw    %bp
1:      pushw   $0                      /* y major */
        jmp     .Lbs_walk
.Lbs_x:
        testw   %di, %di
        jns     2f
        xchgw   %ax, %cx
        xchgw   %bx, %dx
        negw    %di
        negw    %bp
2:      xchgw   %di, %bp                /* along dx, across dy */
        pushw   $1
/* AX, BX the walk's start; DX its last row; BP along, DI across; on the
   stack whether it is x major. */
.Lbs_walk:
        movb    $0, G_BANK(%si)
        cmpw    $512, %dx
        jl      3f
        movb    $1, G_BANK(%si)
3:      movw    %di, %cx                /* CX: n = |across| */
        testw   %cx, %cx
        jz      5f
        jns     4f
        negw    %cx
        cmpw    $0, G_STEP(%si)         /* across < 0: step must be -1 */
        jl      5f
        jmp     .Lbs_fail
4:      cmpw    $0, G_STEP(%si)         /* across > 0: step must be 1 */
        jl      .Lbs_fail
5:      subw    %cx, %bp                /* along - n: 0 or 1 */
        cmpw    $1, %bp
        ja      .Lbs_fail
        cmpw    $0, G_STEP(%si)         /* AX: d = x - step * y */
        jl      6f
        subw    %bx, %ax
        jmp     7f
6:      addw    %bx, %ax
7:      testw   %bp, %bp
        jnz     8f
        movw    %dx, %cx                /* 45 degrees: one run */
        call    .Lbg_join
        jmp     .Lbs_end
8:      shrw    $1, %cx                 /* CX: n / 2, the turn's rows from the start */
        popw    %di
        pushw   %di
        testw   %di, %di
        jz      9f
        cmpw    $0, G_STEP(%si)
        jge     9f
        negw    %cx
9:      addw    %bx, %cx                /* CX: the turn's row */
        pushw   %ax
        pushw   %cx
        pushw   %dx
        call    .Lbg_join               /* d, rows start to turn */
        popw    %cx                     /* CX the last row */
        popw    %bx                     /* BX the turn */
        popw    %ax
        popw    %di
        pushw   %di
        testw   %di, %di
        jz      10f
        incw    %ax                     /* x major: d + 1 from the turn */
        jmp     11f
10:     subw    G_STEP(%si), %ax        /* y major: d - step from below it */
        incw    %bx
11:     call    .Lbg_join
.Lbs_end:
        popw    %di
        popw    %bp
.Lbs_done:
        ret
.Lbs_fail:
        movb    $1, G_FAILED(%si)
        jmp     .Lbs_end

/* Rows BX to CX (either order) of diagonal AX join its run, which they must
   touch or overlap; else the gathering fails. AX, BX, CX, DX changed. */
.Lbg_join:
        cmpw    %cx, %bx
        jle     1f
        xchgw   %bx, %cx
1:      subw    G_BASE(%si), %ax
        cmpw    $31, %ax
        ja      .Lbj_fail
        subw    G_ORIGIN(%si), %bx
        subw    G_ORIGIN(%si), %cx
        cmpw    $255, %cx
        ja      .Lbj_fail
        cmpw    %cx, %bx
        ja      .Lbj_fail
        cmpw    $0, G_STEP(%si)
        jge     2f
        xorw    $31, %ax
2:      xchgw   %ax, %bx                /* BX the position, AL the first row, CL the last */
        movb    G_TOP(%bx,%si), %dl
        movb    G_BOTTOM(%bx,%si), %dh
        cmpb    %dh, %dl
        jbe     3f
        movb    %al, G_TOP(%bx,%si)     /* an empty run takes the rows */
        movb    %cl, G_BOTTOM(%bx,%si)
        ret
3:      movzbw  %dh, %di                /* the rows must touch the run */
        incw    %di
        xorb    %ah, %ah
        cmpw    %di, %ax
        ja      .Lbj_fail               /* first > bottom + 1: apart */
        xorb    %dh, %dh                /* DX: the top */
        movw    %cx, %di
        incw    %di
        cmpw    %dx, %di
        jb      .Lbj_fail               /* last + 1 < top: apart */
        cmpb    %dl, %al
        jae     5f
        movb    %al, G_TOP(%bx,%si)
5:      cmpb    G_BOTTOM(%bx,%si), %cl
        jbe     6f
        movb    %cl, G_BOTTOM(%bx,%si)
6:      ret
.Lbj_fail:
        movb    $1, G_FAILED(%si)
        ret

        .section .note.GNU-stack, "", @progbits
