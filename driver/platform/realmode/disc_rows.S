/* The rows of a filled circle in 16-bit code: hw::disc_rows (the arguments
   in hw::DiscRows, platform/hw.hpp). The midpoint walk gives each step's
   rows u below and above the centre, v to either side, and where v is about
   to step the rows v away, u to either side; each row is chosen, cut to the
   window, mapped, and written as a filled shape's row is.

   The two rows of a pair share their columns: the span is cut, mapped and
   shaped once for both, and each row chosen is then mapped and written. A
   disc that lies wholly inside the window and on the screen, in one bank, at
   divisor 1, needs none of the cutting: its colour and bank are loaded before
   its first row (where that row would load them) and every row is written.
   So does a scaled disc inside the window and the ScaleTable's rebuilt part
   whose mapped ends lie on the screen: its walk counts down to the next row
   chosen on either side and writes only those, each a screen row of its own.

   Called from the compiled code with its conventions: a 32-bit near call,
   the argument in EAX; EBX, ESI, EDI and EBP kept (only their low halves are
   used here, and saved), EAX, ECX and EDX not; GS = 0xA000, ES = DS, which
   it points at the window but while it calls the driver's vgw_program_bank
   (in the same way) to map a bank. FS is free and takes the ScaleTable's
   segment; BP points at the arguments, which the walk's own words follow.
   A partial byte gets a latched write: a compare with the window byte loads
   the latches, then the byte is written. */

        .code16

#include "kept_registers.inc"
#include "span_bytes.inc"

/* Offsets in hw::DiscRows (the drawing state's words first) */
#define O_XMIN   4
#define O_XMAX   8
#define O_ORGX   12
#define O_X      28
#define O_SX     48
#define XMIN     4(%bp)
#define YMIN     6(%bp)
#define XMAX     8(%bp)
#define YMAX     10(%bp)
#define ORGX     12(%bp)
#define ORGY     14(%bp)
#define SCALE    16(%bp)
#define TSCALE   18(%bp)
#define PLANES   21(%bp)
#define OP       22(%bp)
#define TABLE    24(%bp)
#define ENTRIES  26(%bp)
#define X        28(%bp)
#define Y        30(%bp)
#define R        32(%bp)
#define BANK     34(%bp)
#define D_ANY    35
#define D_END_X  36
#define D_END_Y  38
#define ANY      D_ANY(%bp)
#define END_X    D_END_X(%bp)
#define END_Y    D_END_Y(%bp)
/* The walk's own words, after the arguments */
#define PAIR     40(%bp)        /* the pair routine */
#define PA       42(%bp)        /* the pair's distance from the centre */
#define PB       44(%bp)        /* its half width */
#define UPPER    46(%bp)        /* its upper row */
#define SX       48(%bp)        /* a visible disc's centre on the screen */
#define SY       50(%bp)
#define MASK     52(%bp)        /* the divisor less one, when it is a power of two */
#define SA       54(%bp)        /* the pair's span on the screen, from SA to SB */
#define SB       56(%bp)
#define LIMIT    54(%bp)        /* a scaled visible disc: the table's entries built */
#define CROSS    56(%bp)        /* and 1 where it spans both banks */
#define COL      58(%bp)        /* its first byte's column */
#define WHOLE    60(%bp)        /* its whole bytes */
#define LEAD     62(%bp)        /* the data of its partial first byte (0: none), then */
                                /* that of its partial last byte, a word */
#define SEEN_ROW 64(%bp)        /* the screen row last handed on, from SEEN_A to SEEN_B */
#define SEEN_A   66(%bp)
#define SEEN_B   68(%bp)
#define DECIDE   70(%bp)        /* the midpoint decision */
#define PICK     72(%bp)        /* which rows: 0 all, 1 by the mask, 2 by division, 3 all */
                                /* but the second centre row */
#define MAPPED   73(%bp)        /* 1: through the ScaleTable */
#define DEDUPE   74(%bp)        /* 1: a row that repeats the last handed on is skipped */
#define FILL     75(%bp)        /* the data of whole bytes, then */
#define STORE    76(%bp)        /* 1 under OR and AND: whole bytes written without a read */
#define KIND     77(%bp)        /* bit 0: the colour loaded for each row handed on (one */
                                /* pixel); bit 1: written where the row is on the screen */
#define LOADED   78(%bp)        /* the colour and raster operation are loaded */
#define SEEN     79(%bp)        /* a row was handed on */
#define VISIBLE  80(%bp)
#define CHOSEN   81(%bp)        /* bit 0: the pair's lower row chosen, bit 1: its upper */
#define V_SIZE   82             /* sizeof (hw::DiscRows) */

/* The disc's ends on one axis (SI 0 across, 2 down; CX the radius) inside the
   window, without wrapping, else the general path. AX ends at the far end. */
.macro disc_ends_in_window
        movw    O_X(%bp,%si), %ax
        subw    %cx, %ax
        jo      .Ldr_general
        cmpw    O_XMIN(%bp,%si), %ax
        jl      .Ldr_general
        movw    O_X(%bp,%si), %ax
        addw    %cx, %ax
        jo      .Ldr_general
        cmpw    O_XMAX(%bp,%si), %ax
        jg      .Ldr_general
.endm

/* void vgw_disc_rows(hw::DiscRows* args [AX]) */

        .section .text.vgw_disc_rows, "ax", @progbits
        .globl  vgw_disc_rows
vgw_disc_rows:
        save_kept
        movw    %ax, %bp
        xorw    %ax, %ax
        movb    %al, LOADED
        movb    %al, SEEN
        movb    %al, ANY
        movb    %al, PICK
        movb    %al, DEDUPE
        movb    %al, VISIBLE
/* The whole bytes: 0xFF written (0x00 under AND) without a read under OR and
   AND, a latched write each otherwise. */
        movb    OP, %dl
        movw    $0x00FF, %cx            /* cl the fill, ch the store */
        cmpb    $0x08, %dl
        jne     1f
        notb    %cl
        incb    %ch
1:      cmpb    $0x10, %dl
        jne     2f
        incb    %ch
2:      movw    %cx, FILL               /* and STORE */
/* Without a ScaleTable an offset maps to itself. */
        cmpw    $0, ENTRIES
        jne     3f
        movw    %ax, TABLE
3:      movw    TABLE, %fs
/* At divisor 1 every row is drawn, but under OR the centre row once: drawn
   again it would repeat the row before. At other divisors a row is chosen
   by its offset from the window's top modulo the divisor, a mask for a power
   of two, else a division; rows that repeat the last one handed on are
   skipped under OR. */
        movw    SCALE, %cx
        cmpw    $1, %cx
        jne     4f
        movb    %al, MAPPED
        cmpb    $0x10, %dl
        jne     .Ldr_visible
        movb    $3, PICK
        jmp     .Ldr_visible
4:      cmpw    %ax, TABLE
        setne   MAPPED
        cmpb    $0x10, %dl
        sete    DEDUPE
        testw   %cx, %cx
        jz      .Ldr_general
        movb    $2, PICK
        movw    %cx, %ax
        decw    %ax
        testw   %ax, %cx
        jnz     .Ldr_scaled
        movw    %ax, MASK
        movb    $1, PICK
        jmp     .Ldr_scaled
/* A visible disc: at divisor 1, not under AND, r > 0, every row inside the
   window and, mapped, on the screen in one bank. Its colour and bank are
   loaded before its first row. */
.Ldr_visible:
        cmpb    $0x08, %dl
        je      .Ldr_general
        movw    R, %cx
        testw   %cx, %cx
        jle     .Ldr_general
/* Across (SI 0), then down (SI 2): the ends inside the window, the centre
   mapped, the ends on the screen (DX its columns, then its rows). */
        xorw    %si, %si
        movw    $1024, %dx
1:      disc_ends_in_window
        movw    O_X(%bp,%si), %ax
        subw    O_XMIN(%bp,%si), %ax
        addw    O_ORGX(%bp,%si), %ax
        movw    %ax, O_SX(%bp,%si)
        cmpw    %dx, %ax
        jae     .Ldr_general
        subw    %cx, %ax
        jb      .Ldr_general
        movw    %ax, %di
        addw    %cx, %ax
        addw    %cx, %ax
        cmpw    %dx, %ax
        jae     .Ldr_general
        movw    $768, %dx
        incw    %si
        incw    %si
        cmpw    $4, %si
        jb      1b
/* One bank: AX the last row, DI the first. */
        cmpw    $512, %ax
        jb      5f
        cmpw    $512, %di
        jb      .Ldr_general
5:      incb    VISIBLE
        movw    $.Ldr_visible_pair, PAIR
        callw   .Ldr_colour
        callw   .Ldr_bank_of
        jmp     .Ldr_window
/* A scaled disc wholly inside the window, not under AND, whose indices all
   lie in the part of the ScaleTable built for this divisor (which holds
   i div n, so the mapped rows and columns run from those of its ends) and
   that lands on the screen in one bank: each screen row is one chosen world
   row, drawn uncut, and the walk tests only two phases a row. */
.Ldr_scaled:
        cmpb    $0x08, OP
        je      .Ldr_general
        cmpb    $0, MAPPED
        je      .Ldr_general
        movw    SCALE, %ax
        cmpw    TSCALE, %ax
        jne     .Ldr_general
        cmpw    $31, %ax
        ja      .Ldr_general
        shlw    $10, %ax                /* the entries built: 1024 n */
        cmpw    ENTRIES, %ax
        jbe     1f
        movw    ENTRIES, %ax
1:      movw    %ax, LIMIT
        movw    R, %cx
        testw   %cx, %cx
        jle     .Ldr_general
/* Across (SI 0), then down (SI 2): the ends inside the window, their indices
   below LIMIT, the centre's index kept doubled in SX and SY, the ends mapped
   on the screen (DX its columns, then its rows). */
        xorw    %si, %si
        movw    $1024, %dx
2:      disc_ends_in_window
        subw    O_XMIN(%bp,%si), %ax    /* the far end's index */
        cmpw    LIMIT, %ax
        jae     .Ldr_general
        movw    %ax, %bx
        subw    %cx, %bx
        subw    %cx, %bx                /* the near end's */
        shlw    $1, %bx
        movw    %fs:(%bx), %di
        addw    %cx, %bx
        addw    %cx, %bx
        movw    %bx, O_SX(%bp,%si)      /* the centre's, doubled */
        addw    O_ORGX(%bp,%si), %di
        movw    %ax, %bx
        shlw    $1, %bx
        movw    %fs:(%bx), %ax
        addw    O_ORGX(%bp,%si), %ax
        cmpw    %dx, %ax
        jae     .Ldr_general
        cmpw    %ax, %di
        ja      .Ldr_general
        movw    $768, %dx
        incw    %si
        incw    %si
        cmpw    $4, %si
        jb      2b
/* AX the last row, DI the first: in one bank its bank is mapped now, else
   each row's as it is written. */
        movb    $1, ANY
        callw   .Ldr_colour
        xorb    %bl, %bl
        cmpw    $512, %ax
        jb      3f
        cmpw    $512, %di
        jae     3f
        incb    %bl
3:      movb    %bl, CROSS
        testb   %bl, %bl
        jnz     4f
        callw   .Ldr_bank_of
4:      pushw   %gs
        popw    %es
/* With t the centre's index, a row u below the centre is chosen when
   (t + u) mod n is 0, one above when (t + 1 - u) mod n is, and so for rows
   v. BL and BH count the steps of u to the next row chosen below and above,
   CL and CH those of v. */
        movw    SY, %ax
        shrw    $1, %ax
        cmpb    $1, PICK
        jne     6f
        movw    MASK, %bx
        movw    %cx, %dx
        andw    %bx, %dx
        andw    %ax, %bx
        jmp     7f
6:      xorw    %dx, %dx
        divw    SCALE
        movw    %dx, %bx                /* t = SY / 2 mod n */
        movw    %cx, %ax
        xorw    %dx, %dx
        divw    SCALE                   /* DX r mod n */
7:
        movb    SCALE, %ah
        movb    %ah, %al
        subb    %bl, %al                /* BL n - t, */
        movb    %bl, %bh
        incb    %bh                     /* BH t + 1 */
        movb    %al, %bl
        movb    %dl, %cl
        addb    %bh, %cl                /* CL (r + t) mod n + 1, */
        cmpb    %ah, %cl
        jbe     4f
        subb    %ah, %cl
4:      movb    %dl, %ch
        subb    %bh, %ch                /* CH (r - t - 1) mod n + 1 */
        jge     5f
        addb    %ah, %ch
5:      incb    %ch
/* The midpoint walk (as at .Ldr_walk), SI u, DI v, DX the decision; the
   centre row first, below only. The rows chosen are drawn out of the line
   of the loop. */
        xorw    %si, %si
        movw    R, %di
        movw    $1, %dx
        subw    %di, %dx
        xorw    %ax, %ax
        callw   .Ldr_sv_row
        jmp     .Ldr_sv_next
.Ldr_sv_step:
        decb    %bl
        jz      .Ldr_sv_below
.Ldr_sv_b:
        decb    %bh
        jz      .Ldr_sv_above
.Ldr_sv_a:
.Ldr_sv_next:
        testw   %dx, %dx
        jge     .Ldr_sv_v
        leal    3(%esi,%esi), %eax      /* (at u = v the walk ends below) */
.Ldr_sv_d:
        addw    %ax, %dx
        incw    %si
        cmpw    %di, %si
        jle     .Ldr_sv_step
/* The CurrentPoint: the right end of the last row chosen. */
.Ldr_sv_done:
        movw    X, %ax
        addw    PB, %ax
        movw    %ax, END_X
        movw    Y, %ax
        addw    PA, %ax
        movw    %ax, END_Y
        jmp     .Ldr_done
.Ldr_sv_below:
        movb    SCALE, %bl
        movw    %si, %ax
        callw   .Ldr_sv_row
        jmp     .Ldr_sv_b
.Ldr_sv_above:
        movb    SCALE, %bh
        movw    %si, %ax
        negw    %ax
        callw   .Ldr_sv_row
        jmp     .Ldr_sv_a
/* Rows v below and above, u to either side. */
.Ldr_sv_v:
        cmpw    %di, %si
        je      .Ldr_sv_done
        decb    %cl
        jnz     4f
        movb    SCALE, %cl
        movw    %di, %ax
        xchgw   %si, %di
        callw   .Ldr_sv_row
        xchgw   %si, %di
4:      decb    %ch
        jnz     5f
        movb    SCALE, %ch
        movw    %di, %ax
        negw    %ax
        xchgw   %si, %di
        callw   .Ldr_sv_row
        xchgw   %si, %di
5:
        movw    %si, %ax
        subw    %di, %ax
        shlw    $1, %ax
        addw    $5, %ax
        decw    %di
        jmp     .Ldr_sv_d

/* Row AX (a signed offset from the centre) of a scaled visible disc, DI to
   either side: mapped and written as .Ldr_shape and .Ldr_write write it
   (the fill 0xFF: OR or XOR); AX and DI kept in PA and PB for the
   CurrentPoint. BX, CX, DX, SI and DI kept. */
.Ldr_sv_row:
        pushw   %bx
        pushw   %cx
        pushw   %dx
        movw    %ax, PA
        movw    %di, PB
        addw    %ax, %ax
        addw    SY, %ax
        movw    %ax, %bx
        movw    %fs:(%bx), %dx
        addw    ORGY, %dx
        cmpb    $0, CROSS
        jne     .Ldr_sv_bank
.Ldr_sv_banked:
        shlw    $7, %dx                 /* DX the row's first byte */
        addw    %di, %di
        movw    SX, %bx
        subw    %di, %bx
        movw    %fs:(%bx), %ax          /* AX the first column, */
        addw    %di, %bx
        addw    %di, %bx
        movw    %fs:(%bx), %cx          /* CX the last */
        movw    ORGX, %bx
        addw    %bx, %ax
        addw    %bx, %cx
        movw    %ax, %di
        shrw    $3, %di
        movw    %cx, %bx
        shrw    $3, %bx
        subw    %di, %bx                /* BX the bytes less one */
        addw    %dx, %di
        movb    %cl, %dl
        movb    %al, %cl
        andb    $7, %cl
        movb    $0xFF, %al
        shrb    %cl, %al                /* AL the lead mask */
        movb    %dl, %cl
        andb    $7, %cl
        movb    $0x7F, %ah
        shrb    %cl, %ah
        notb    %ah                     /* AH the tail mask */
        movw    %bx, %cx
        jcxz    7f
        cmpb    $0xFF, %al
        je      1f
        cmpb    %al, %es:(%di)
        movb    %al, %es:(%di)
        incw    %di
        decw    %cx
1:      incw    %cx
        cmpb    $0xFF, %ah
        je      2f
        decw    %cx
2:      jcxz    4f
        movb    $0xFF, %al
        cmpb    $0, STORE
        je      5f
        rep stosb
        jmp     4f
5:      cmpb    %al, %es:(%di)
        movb    %al, %es:(%di)
        incw    %di
        loop    5b
4:      cmpb    $0xFF, %ah
        je      6f
        movb    %ah, %al
3:      cmpb    %al, %es:(%di)
        movb    %al, %es:(%di)
6:      movw    PB, %di
        popw    %dx
        popw    %cx
        popw    %bx
        retw
/* The row's bank, where the disc spans two. */
.Ldr_sv_bank:
        movw    %dx, %ax
        callw   .Ldr_bank_of
        jmp     .Ldr_sv_banked
/* One byte: whole, or a latched write of its bits. */
7:      andb    %ah, %al
        movb    $0xFF, %ah
        incw    %cx
        cmpb    %ah, %al
        je      2b
        jmp     3b

.Ldr_general:
        movw    $.Ldr_pair, PAIR
.Ldr_window:
        pushw   %gs
        popw    %es
/* The walk: u = 0, v = r, d = 1 - r; d grows by 2u + 3 while it is negative,
   else by 2(u - v) + 5 as v steps. SI u, DI v. */
.Ldr_walk:
        xorw    %si, %si
        movw    R, %di
        movw    $1, %ax
        subw    %di, %ax
        movw    %ax, DECIDE
.Ldr_step:
        movw    %si, %ax
        movw    %di, %dx
        callw   *PAIR
        movw    %si, %ax
        cmpw    $0, DECIDE
        jge     6f
        shlw    $1, %ax
        addw    $3, %ax
        jmp     7f
6:      movw    %di, %ax
        movw    %si, %dx
        callw   *PAIR
        movw    %si, %ax
        subw    %di, %ax
        shlw    $1, %ax
        addw    $5, %ax
        decw    %di
7:      addw    %ax, DECIDE
        incw    %si
        cmpw    %di, %si
        jl      .Ldr_step
        jne     8f
        movw    %si, %ax
        movw    %di, %dx
        callw   *PAIR
/* The end of the last row chosen, for the CurrentPoint: for a visible disc
   the last pair's upper row. */
8:      cmpb    $0, VISIBLE
        je      9f
        movb    $1, ANY
        movw    X, %ax
        addw    PB, %ax
        movw    %ax, END_X
        movw    Y, %ax
        subw    PA, %ax
        movw    %ax, END_Y
9:
.Ldr_done:
        pushw   %ds
        popw    %es
        restore_kept_and_return

/* The rows AX below and above the centre of a visible disc, from x - DX to
   x + DX, the lower first. SI kept. */
.Ldr_visible_pair:
        pushw   %di
        movw    %ax, PA
        movw    %dx, PB
        movw    SX, %ax
        movw    %ax, %cx
        subw    %dx, %ax
        addw    %dx, %cx
        callw   .Ldr_shape
        movw    SY, %ax
        addw    PA, %ax
        callw   .Ldr_write
        cmpw    $0, PA
        jne     1f
        cmpb    $3, PICK
        je      2f
1:      movw    SY, %ax
        subw    PA, %ax
        callw   .Ldr_write
2:      popw    %di
        retw

/* The rows AX below and above the centre, from x - DX to x + DX: each
   chosen, then the span cut to the window, mapped and shaped, then the
   rows handed on, the lower first. SI and DI kept. */
.Ldr_pair:
        movw    %ax, PA
        movw    %dx, PB
        movb    $3, %dl                 /* DL the rows chosen */
        movb    PICK, %cl
        testb   %cl, %cl
        jz      .Ldr_picked
        movb    $1, %dl                 /* the centre row: below only */
        testw   %ax, %ax
        jz      .Ldr_picked
        movb    $3, %dl
        cmpb    $3, %cl
        je      .Ldr_picked
/* By division (the mask's discs are mostly drawn by the scaled path). */
        addw    Y, %ax
        xorw    %bx, %bx
        callw   .Ldr_divides
        setz    %dl
        pushw   %dx
        movw    Y, %ax
        subw    PA, %ax
        incw    %bx
        callw   .Ldr_divides
        popw    %dx
/* Above the centre the window's last row is chosen too. */
3:      jz      4f
        movw    Y, %cx
        subw    PA, %cx
        cmpw    YMAX, %cx
        jne     .Ldr_picked
4:      orb     $2, %dl
.Ldr_picked:
        testb   %dl, %dl
        jz      .Ldr_pair_out
        pushw   %si
        pushw   %di
        movb    %dl, CHOSEN
        movw    PA, %ax
        movw    Y, %si
        addw    %ax, %si                /* SI the lower row */
        movw    Y, %di
        subw    %ax, %di                /* DI the upper row */
        movw    %di, UPPER
/* The right end of the last row chosen. */
        movw    X, %ax
        movw    %ax, %cx
        movw    PB, %dx
        subw    %dx, %ax                /* AX x - b */
        addw    %dx, %cx                /* CX x + b */
        movw    %cx, END_X
        movw    %si, %bx
        testb   $2, CHOSEN
        jz      2f
        movw    %di, %bx
2:      movw    %bx, END_Y
        movb    $1, ANY
/* The span cut to the window's columns (its ends exchanged first if they
   lie so), mapped and moved by the origin. */
        cmpw    %cx, %ax
        jle     3f
        xchgw   %ax, %cx
3:      cmpw    XMAX, %ax
        jg      .Ldr_pair_done
        movw    XMIN, %bx
        cmpw    %bx, %cx
        jl      .Ldr_pair_done
        cmpw    %bx, %ax
        jge     4f
        movw    %bx, %ax
4:      cmpw    XMAX, %cx
        jle     5f
        movw    XMAX, %cx
5:      subw    %bx, %ax
        subw    %bx, %cx
        cmpb    $0, MAPPED
        je      11f
        callw   .Ldr_map
        xchgw   %ax, %cx
        callw   .Ldr_map
        xchgw   %ax, %cx
11:     addw    ORGX, %ax
        addw    ORGX, %cx
        movw    %ax, SA
        movw    %cx, SB
/* Its kind and shape: one pixel loads the colour even off the screen and is
   its bit alone, as a point is plotted; a span is dropped unless both ends
   are on the screen. */
        movb    $0, KIND
        cmpw    %cx, %ax
        jne     6f
        movb    $1, KIND
        cmpw    $1024, %ax
        jae     .Ldr_rows
        movb    $3, KIND
        callw   .Ldr_shape
        movb    FILL, %al
        notb    %al
        xorb    %al, LEAD               /* its bit alone, without the inversion */
        jmp     .Ldr_rows
6:      cmpw    $1024, %ax
        jae     .Ldr_rows
        cmpw    $1024, %cx
        jae     .Ldr_rows
        movb    $2, KIND
        cmpw    %cx, %ax
        jle     7f
        xchgw   %ax, %cx
7:      callw   .Ldr_shape
.Ldr_rows:
        testb   $1, CHOSEN
        jz      8f
        movw    %si, %ax
        callw   .Ldr_one
8:      testb   $2, CHOSEN
        jz      .Ldr_pair_done
        movw    UPPER, %ax
        callw   .Ldr_one
.Ldr_pair_done:
        popw    %di
        popw    %si
.Ldr_pair_out:
        retw

/* ZF: row AX, above the centre when BX is 1, is chosen by the divisor: its
   offset from the window's top plus BX, as a 32-bit unsigned number, is a
   multiple of it. AX and BX kept (EAX, ECX and EDX changed). */
.Ldr_divides:
        pushw   %ax
        movswl  %ax, %eax
        movswl  YMIN, %ecx
        subl    %ecx, %eax
        movzwl  %bx, %ecx
        addl    %ecx, %eax
        xorl    %edx, %edx
        movzwl  SCALE, %ecx
        divl    %ecx
        popw    %ax
        testw   %dx, %dx
        retw

/* World row AX of the pair's span: dropped outside the window, mapped, and
   written as the span's kind says. AX, BX, CX, DX and DI changed. */
.Ldr_one:
        cmpw    YMIN, %ax
        jl      9f
        cmpw    YMAX, %ax
        jg      9f
        subw    YMIN, %ax
        cmpb    $0, MAPPED
        je      8f
        callw   .Ldr_map
8:      addw    ORGY, %ax
        cmpb    $0, DEDUPE
        je      3f
        movw    SA, %cx
        movw    SB, %dx
        cmpb    $0, SEEN
        je      2f
        cmpw    SEEN_ROW, %ax
        jne     2f
        cmpw    SEEN_A, %cx
        jne     2f
        cmpw    SEEN_B, %dx
        je      9f
2:      movb    $1, SEEN
        movw    %ax, SEEN_ROW
        movw    %cx, SEEN_A
        movw    %dx, SEEN_B
3:      movb    KIND, %cl
        testb   $1, %cl
        jz      4f
        callw   .Ldr_colour
4:      testb   $2, %cl
        jz      9f
        cmpw    $768, %ax
        jae     9f
        callw   .Ldr_colour
        callw   .Ldr_bank_of
/* Row AX of the span written: its partial first byte, whole bytes and
   partial last byte. AX, CX and DI changed. */
.Ldr_write:
        movw    %ax, %di
        shlw    $7, %di
        addw    COL, %di
        movw    LEAD, %ax               /* AL lead, AH tail */
        testb   %al, %al
        jz      5f
        cmpb    %al, %es:(%di)
        movb    %al, %es:(%di)
        incw    %di
5:      movw    WHOLE, %cx
        jcxz    7f
        movb    FILL, %al
        cmpb    $0, STORE
        je      6f
        rep stosb
        jmp     7f
6:      cmpb    %al, %es:(%di)
        movb    %al, %es:(%di)
        incw    %di
        loop    6b
7:      testb   %ah, %ah
        jz      9f
        cmpb    %ah, %es:(%di)
        movb    %ah, %es:(%di)
9:      retw

/* The shape of the span from column AX to CX (AX <= CX, both on the
   screen): its first byte's column, the data of its partial first and last
   bytes (0: none) and its whole bytes. AX, BX, CX and DX changed. */
.Ldr_shape:
        movw    %ax, %dx
        shrw    $3, %dx
        movw    %dx, COL
        movw    %cx, %bx
        shrw    $3, %bx
        subw    %dx, %bx                /* BX the bytes less one */
        movb    %cl, %dh
        movb    %al, %cl
        andb    $7, %cl
        movb    $0xFF, %al
        shrb    %cl, %al                /* AL the lead mask */
        movb    %dh, %cl
        andb    $7, %cl
        movb    $0x7F, %ah
        shrb    %cl, %ah
        notb    %ah                     /* AH the tail mask (0xFF: none) */
        testw   %bx, %bx
        jnz     1f
        andb    %ah, %al
        movb    $0xFF, %ah
1:      incw    %bx
        movb    FILL, %dl
        notb    %dl                     /* DL the inversion */
        cmpb    $0xFF, %al
        jne     2f
        xorb    %al, %al
        jmp     3f
2:      xorb    %dl, %al
        decw    %bx
3:      cmpb    $0xFF, %ah
        jne     4f
        xorb    %ah, %ah
        jmp     5f
4:      xorb    %dl, %ah
        decw    %bx
5:      movw    %ax, LEAD               /* and the tail */
        movw    %bx, WHOLE
        retw

/* AX through the ScaleTable (MAPPED): an index beyond it reads its last
   entry. BX changed. */
.Ldr_map:
        cmpw    ENTRIES, %ax
        jb      1f
        movw    ENTRIES, %ax
        decw    %ax
1:      movw    %ax, %bx
        shlw    $1, %bx
        movw    %fs:(%bx), %ax
        retw

/* The colour and raster operation, loaded before the first row written. */
.Ldr_colour:
        cmpb    $0, LOADED
        jne     1f
        movb    $1, LOADED
        pushw   %ax
        pushw   %dx
        movb    PLANES, %ah
        movb    $2, %al
        movw    $0x3C4, %dx
        outw    %ax, %dx
        movb    OP, %ah
        movb    $3, %al
        movw    $0x3CE, %dx
        outw    %ax, %dx
        popw    %dx
        popw    %ax
1:      retw

/* The bank of screen row AX mapped unless it is, with ES on the driver's
   segment for the call and on the window after it; AX, CX and DX kept, BX
   changed. */
.Ldr_bank_of:
        cmpw    $512, %ax
        setge   %bl
        cmpb    BANK, %bl
        je      1f
        movb    %bl, BANK
        pushw   %ax
        pushw   %cx
        pushw   %dx
        map_bank_from_bl
        popw    %dx
        popw    %cx
        popw    %ax
1:      retw

        .section .note.GNU-stack, "", @progbits
