/* An arc's table rows painted at a divisor above 1 under OR, in 16-bit
   code: hw::arc_rows, the row painter of the wide arcs (its arguments in
   hw::ArcRowsArgs, platform/realmode/hw_impl.hpp). It first sees that every
   row, end and offset lies on the screen and in the part of the ScaleTable
   built for the divisor; the world rows that share a screen row are then
   joined where they overlap or touch, and each joined span is mapped and
   written once.

   Called from the compiled code with its conventions: a 32-bit near call,
   the argument in EAX, the result in AX; EBX, ESI, EDI and EBP kept (only
   their low halves are used here, and saved), EAX, ECX and EDX not; GS =
   0xA000, ES = DS, which it points at the window but while it calls the
   driver's vgw_program_bank (in the same way) to map a bank. FS is free and takes the table's segment,
   and the ScaleTable's while a span is mapped. A partial byte gets a latched
   write: a compare with the window byte loads the latches, then the byte is
   written. */

        .code16

#include "kept_registers.inc"
#include "span_bytes.inc"

/* Offsets in hw::ArcRowsArgs: the drawing state's leading words, then the walk's */
#define A_XMIN     4
#define A_XMAX     8
#define A_ORG_X    12
#define A_ORG_Y    14
#define A_SCALE    16
#define A_BUILT    18
#define A_PLANES   21
#define A_OP       22
#define A_TABLE    24
#define A_SEGMENT  28
#define A_LOW      30
#define A_HIGH     32
#define A_BANK     34
#define A_ANY      35

        .section .bss.vgw_arc_rows, "aw", @nobits
vgw_ar_segment:
        .skip   2
vgw_ar_divisor:
        .skip   2
vgw_ar_y:                       /* the screen row being joined */
        .skip   2
vgw_ar_left:                    /* rows after the screen row's */
        .skip   2
vgw_ar_xmax:
        .skip   2
vgw_ar_scale:
        .skip   2
vgw_ar_org_x:
        .skip   2
vgw_ar_bank:
        .skip   1

/* uint16_t vgw_arc_rows(const hw::ArcRowsArgs* args [AX])

   Returns 0, with nothing done, unless the divisor n is above 1 and the
   ScaleTable was built for it, the function is OR, the window's columns are
   fewer than 32768 - n (they then lie in the part built, where entry i holds
   i / n) and map onto columns org_x >= 0 to 1023, and rows low to high onto
   screen rows 0 to 767; else 1.

   Registers in the walk: BX the row's pair, CX the rows left on the screen
   row, BP the window's xmin, AX and DX the row's span, SI and DI the span held (none
   while SI > DI: 0x7FFF and 0x8000, which no span within a window narrower
   than 32767 columns joins). */
        .section .text.vgw_arc_rows, "ax", @progbits
        .globl  vgw_arc_rows
vgw_arc_rows:
        save_kept
        movw    %ax, %si
        movw    A_SCALE(%si), %bp
        cmpw    $1, %bp
        jbe     .Lar_refused
        cmpw    A_BUILT(%si), %bp
        jne     .Lar_refused
        cmpb    $0x10, A_OP(%si)
        jne     .Lar_refused
        cmpw    $0, A_TABLE(%si)
        je      .Lar_refused
        movw    A_XMAX(%si), %ax
        subw    A_XMIN(%si), %ax
        jl      .Lar_refused            /* a window turned inside out */
        movw    $0x7FFF, %dx
        subw    %bp, %dx
        cmpw    %dx, %ax
        ja      .Lar_refused
        xorw    %dx, %dx
        divw    %bp
        movw    A_ORG_X(%si), %cx
        testw   %cx, %cx
        js      .Lar_refused
        addw    %cx, %ax
        cmpw    $1023, %ax
        ja      .Lar_refused
        movw    A_HIGH(%si), %ax
        xorw    %dx, %dx
        divw    %bp
        addw    A_ORG_Y(%si), %ax
        jo      .Lar_refused
        cmpw    $767, %ax
        jg      .Lar_refused
        movw    A_LOW(%si), %ax
        xorw    %dx, %dx
        divw    %bp
        addw    A_ORG_Y(%si), %ax
        jo      .Lar_refused
        js      .Lar_refused
        cmpb    $0, A_ANY(%si)
        je      .Lar_taken
        movw    %ax, vgw_ar_y
        movw    %bp, vgw_ar_divisor
        movw    %bp, %cx
        subw    %dx, %cx                /* the first screen row's rows */
        movw    A_HIGH(%si), %ax
        subw    A_LOW(%si), %ax
        incw    %ax
        cmpw    %cx, %ax
        jae     1f
        movw    %ax, %cx
1:      subw    %cx, %ax
        movw    %ax, vgw_ar_left
        movw    A_LOW(%si), %bx
        shlw    $2, %bx
        movb    A_PLANES(%si), %ah      /* the colour */
        movb    $2, %al
        movw    $0x3C4, %dx
        outw    %ax, %dx
        movb    A_OP(%si), %ah
        movb    $3, %al
        movw    $0x3CE, %dx
        outw    %ax, %dx
        movw    A_SEGMENT(%si), %ax
        movw    %ax, vgw_ar_segment
        movw    %ax, %fs
        movw    A_XMAX(%si), %ax
        movw    %ax, vgw_ar_xmax
        movw    A_TABLE(%si), %ax
        movw    %ax, vgw_ar_scale
        movw    A_ORG_X(%si), %ax
        movw    %ax, vgw_ar_org_x
        movb    A_BANK(%si), %al
        movb    %al, vgw_ar_bank
        movw    A_XMIN(%si), %bp
        pushw   %es
        pushw   %gs
        popw    %es
        movw    $0x7FFF, %si
        movw    $0x8000, %di
.Lar_row:
        movw    %fs:(%bx), %ax
        movw    %fs:2(%bx), %dx
        cmpw    %dx, %ax
        jg      .Lar_next
        cmpw    %bp, %ax
        jl      .Lar_cut_min
        cmpw    vgw_ar_xmax, %dx
        jg      .Lar_cut_max
2:      cmpw    %di, %ax                /* overlapping the span held */
        jg      .Lar_beyond
        cmpw    %si, %dx
        jl      .Lar_before
.Lar_join:
        cmpw    %si, %ax
        jge     3f
        movw    %ax, %si
3:      cmpw    %di, %dx
        jle     .Lar_next
        movw    %dx, %di
.Lar_next:
        addw    $4, %bx
        decw    %cx
        jnz     .Lar_row
        call    .Lar_flush              /* the screen row's end */
        movw    vgw_ar_left, %ax
        testw   %ax, %ax
        jz      .Lar_done
        movw    vgw_ar_divisor, %cx
        cmpw    %cx, %ax
        jae     5f
        movw    %ax, %cx
5:      subw    %cx, %ax
        movw    %ax, vgw_ar_left
        incw    vgw_ar_y
        jmp     .Lar_row

.Lar_done:
        popw    %es
.Lar_taken:
        movw    $1, %ax
        restore_kept_and_return
.Lar_refused:
        xorw    %ax, %ax
        restore_kept_and_return

/* Rarer turns, out of the way of the common row. */
.Lar_cut_min:
        cmpw    %bp, %dx                /* wholly left of the window */
        jl      .Lar_next
        movw    %bp, %ax
.Lar_cut_max:
        cmpw    vgw_ar_xmax, %ax        /* wholly right of it */
        jg      .Lar_next
        cmpw    vgw_ar_xmax, %dx
        jle     2b
        movw    vgw_ar_xmax, %dx
        jmp     2b
/* Right of the span held, or left of it (the row's ends are then not the
   extremes of 16 bits): joined if it touches, else apart. */
.Lar_beyond:
        decw    %ax
        cmpw    %di, %ax
        jg      .Lar_apart_min
        incw    %ax
        jmp     .Lar_join
.Lar_before:
        incw    %dx
        cmpw    %si, %dx
        jl      .Lar_apart_max
        decw    %dx
        jmp     .Lar_join
.Lar_apart_min:
        incw    %ax
        jmp     4f
.Lar_apart_max:
        decw    %dx
4:      cmpw    %di, %si
        jg      5f                      /* none held */
        pushw   %ax
        pushw   %cx
        pushw   %dx
        call    .Lar_flush
        popw    %dx
        popw    %cx
        popw    %ax
5:      movw    %ax, %si
        movw    %dx, %di
        jmp     .Lar_next

/* The span held, if any, written on screen row vgw_ar_y and let go; BX
   kept, AX, CX and DX not. */
.Lar_flush:
        cmpw    %di, %si
        jg      10f
        pushw   %bx
        movw    vgw_ar_scale, %fs
        subw    %bp, %si
        addw    %si, %si
        movw    %fs:(%si), %si
        addw    vgw_ar_org_x, %si
        subw    %bp, %di
        addw    %di, %di
        movw    %fs:(%di), %di
        addw    vgw_ar_org_x, %di
        movw    vgw_ar_segment, %fs
        movw    vgw_ar_y, %ax
        cmpw    $512, %ax
        setge   %bl
        cmpb    vgw_ar_bank, %bl
        je      5f
        movb    %bl, vgw_ar_bank
        pushw   %ax
        map_bank_from_bl
        popw    %ax
/* BX the first byte, DL the lead mask, DH the tail mask (0xFF: none), DI
   the whole bytes. */
5:      shlw    $7, %ax
        span_masks %si, %di
        movw    %si, %bx
        shrw    $3, %bx
        addw    %ax, %bx
        shrw    $3, %si
        shrw    $3, %di
        subw    %si, %di
        jnz     6f
        andb    %dh, %dl
        movb    $0xFF, %dh
6:      write_span_bytes
        popw    %bx
        movw    $0x7FFF, %si
        movw    $0x8000, %di
10:     retw

        .section .note.GNU-stack, "", @progbits
