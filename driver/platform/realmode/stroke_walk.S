/* The strokes of a boxed stroke-text string in 16-bit code: hw::stroke_walk
   (the pen is hw::StrokePen, in platform/hw.hpp).

   Called from the compiled code with its conventions: a 32-bit near call;
   EBX, ESI, EDI and EBP kept (only their low halves are used here, and
   saved), EAX, ECX and EDX not; GS = 0xA000, FS free. It calls the line walk (vgw_line_draw) and the driver's
   vgw_program_bank in the same way. A byte is drawn by a latched write: a
   compare with the window byte loads the latches, then the byte is written;
   a whole byte of a row under OR or AND is written without the read. */

        .code16

#include "kept_registers.inc"

#define BANK_ROWS  512
#define SCREEN_W   1024
#define SCREEN_H   768
#define RASTER_AND 0x08
#define RASTER_OR  0x10

#define SEQUENCER  0x3C4
#define GRAPHICS   0x3CE

        .section .bss.vgw_stroke_walk, "aw", @nobits
/* The pen, hw::StrokePen, in its layout in the real image (32-bit
   pointers, 32 bytes), which the compiled code fills in: */
        .balign 4
        .globl  vgw_stroke_pen
vgw_stroke_pen:
vgw_stroke_words:       /* the table of movements: dx * 2 + draws, dy << 8 */
        .skip   4
vgw_stroke_bank:        /* where the driver keeps the mapped bank */
        .skip   4
vgw_stroke_index:       /* the font's index, a byte a list, its lists behind it */
        .skip   4
vgw_stroke_chars:       /* the characters left: offset, segment */
        .skip   4
vgw_stroke_x:
        .skip   2
vgw_stroke_y:
        .skip   2
vgw_stroke_segment:     /* the scale table's segment; 0: the pen is in pixels */
        .skip   2
vgw_stroke_entries:     /* the entries the table holds */
        .skip   2
vgw_stroke_org_x:       /* the origin added to a mapped point */
        .skip   2
vgw_stroke_org_y:
        .skip   2
vgw_stroke_shift:       /* the movements' shift */
        .skip   1
vgw_stroke_planes:      /* the colour: the map mask, the function select value */
        .skip   1
vgw_stroke_function:
        .skip   1
vgw_stroke_count:       /* the characters left */
        .skip   1
/* The walk's own: */
vgw_stroke_invert:      /* XORed into each byte of a row: 0xFF under AND */
        .skip   1
vgw_stroke_whole:       /* a row's byte written without a read when it is this: */
        .skip   1       /* 0xFF under OR, 0x00 under AND, 0x00 (never met) else */
vgw_stroke_loaded:      /* not 0 once the colour is loaded */
        .skip   1
        .skip   1
vgw_stroke_wx:          /* a mapped pen: its place in units from the window's corner */
        .skip   2
vgw_stroke_wy:
        .skip   2
vgw_stroke_rest:        /* the rows of a stroke after it crosses into bank 1 */
        .skip   2
vgw_stroke_entry:       /* the loop of a stroke walked down */
        .skip   2

/* One byte of a row, its pixels AL: under OR or AND a whole byte is written
   without the read; every other byte gets a latched write. */
.macro  ROW_BYTE
        xorb    vgw_stroke_invert, %al
        cmpb    vgw_stroke_whole, %al
        je      1f
        cmpb    %al, %gs:(%bx)
1:      movb    %al, %gs:(%bx)
.endm

/* The movement at SI: DX its dx, AX its dy, both shifted, and CH 0xFF when
   it draws, else 0; SI past it. At the list's end, to `done`. */
.macro  DECODE done
        lodsb
        testb   %al, %al
        jz      \done
        movzbw  %al, %bx
        addw    %bx, %bx
        movw    _ZN3vgw11StrokeWordsE(%bx), %dx /* the font's word table: the pen's words */
        movb    vgw_stroke_shift, %cl
        movsbw  %dh, %ax                /* AX dy */
        shlw    %cl, %ax
        sarb    $1, %dl                 /* CF: the pen draws */
        sbbb    %ch, %ch
        movsbw  %dl, %dx                /* DX dx */
        shlw    %cl, %dx
.endm

/* The pixel of the mapped pen's place \units (wx or wy) from the window's
   corner, as the table at FS gives it (an index past its entries reads the
   last, out of line at the section's end), plus the origin \org: into \to.
   BX changed. */
.macro  MAP units, org, to
        movw    \units, %bx
        cmpw    vgw_stroke_entries, %bx
        jae     2f
1:      addw    %bx, %bx
        movw    %fs:(%bx), \to
        addw    \org, \to
        .subsection 1
2:      movw    vgw_stroke_entries, %bx
        decw    %bx
        jmp     1b
        .previous
.endm

/* void vgw_stroke_walk()

   Walks the stroke lists of the pen's characters, each list the one the
   font's index gives the character (bit 7 cleared), the next character's
   from where the last left the pen. A list is a run of movement indexes up
   to a 0, each the index of a word in the pen's table: dx times 2 in bits
   0-7, plus 1 when it draws from the pen to its new place, and dy in bits
   8-15 (both signed), shifted left by the pen's shift. The pen's colour is loaded
   before the first stroke that is drawn (or, for a mapped pen, plotted as
   one pixel, on the screen or not).

   The pen is in units from the window's corner, every place it takes inside
   the window. Without a scale table its pixel is its place plus the origin,
   every end on the screen; with one (a mapped pen) each end is looked up in
   the table, and a stroke drawn between the pixels, or as one pixel where
   they are one, unless one is off the screen.

   A row is written left to right (one of no length is one pixel), a column
   and a 45-degree stroke from the top down as the line walk walks them, each
   mapping its top row's bank unless the driver has it mapped, and bank 1
   where it crosses from row 511 to row 512; any other stroke goes to
   vgw_line_draw.

   In the loops: SI the list, DI the pen's pixel x, BP its y. */
        .section .text.vgw_stroke_walk, "ax", @progbits
        .globl  vgw_stroke_walk
vgw_stroke_walk:
        save_kept
        movb    vgw_stroke_function, %al
        xorw    %dx, %dx                /* DL invert, DH whole */
        cmpb    $RASTER_OR, %al
        jne     1f
        decb    %dh
1:      cmpb    $RASTER_AND, %al
        jne     2f
        decb    %dl
2:      movw    %dx, vgw_stroke_invert
        movb    $0, vgw_stroke_loaded
        movw    vgw_stroke_x, %di
        movw    vgw_stroke_y, %bp
        cmpw    $0, vgw_stroke_segment
        jne     3f
        addw    vgw_stroke_org_x, %di
        addw    vgw_stroke_org_y, %bp
        jmp     .Lchar
3:      movw    %di, vgw_stroke_wx      /* mapped: its first place as a move of nothing, */
        movw    %bp, vgw_stroke_wy
        movw    $vgw_stroke_loaded, %si /* which ends at the 0 there */
        xorw    %dx, %dx
        xorw    %ax, %ax
        xorb    %ch, %ch
        movw    vgw_stroke_segment, %fs
        jmp     .Lmapped

/* The next character's list, or the end. FS is the scale table's segment
   again after the character is read, and after every call. */
.Lchar:
        decb    vgw_stroke_count
        js      .Ldone
        movw    vgw_stroke_chars + 2, %fs
        movw    vgw_stroke_chars, %bx
        incw    vgw_stroke_chars
        movb    %fs:(%bx), %al
        movw    vgw_stroke_segment, %fs
        andw    $0x7F, %ax
        movw    %ax, %bx
        addw    vgw_stroke_index, %bx
        movzbw  -10(%bx), %si           /* the list at index + 8c + index[c - 10] */
        shlw    $3, %ax
        addw    %ax, %si
        addw    vgw_stroke_index, %si
        jmp     .Lnext

.Ldone:
        restore_kept_and_return

/* The next movement. */
.Lnext:
        DECODE  .Lchar
        cmpw    $0, vgw_stroke_segment
        jne     .Lmapped
        addb    %ch, %ch
        jc      .Ldraw
        addw    %dx, %di
        addw    %ax, %bp
        jmp     .Lnext

/* A mapped pen: its place moves, and is mapped again. */
.Lmapped:
        addw    %dx, vgw_stroke_wx
        addw    %ax, vgw_stroke_wy
        MAP     vgw_stroke_wx, vgw_stroke_org_x, %dx
        MAP     vgw_stroke_wy, vgw_stroke_org_y, %ax
        testb   %ch, %ch
        jz      2f
        /* A stroke with an end off the screen is left out. */
        cmpw    $SCREEN_W, %di
        jae     1f
        cmpw    $SCREEN_H, %bp
        jae     1f
        cmpw    $SCREEN_W, %dx
        jae     1f
        cmpw    $SCREEN_H, %ax
        jae     1f
        subw    %di, %dx
        subw    %bp, %ax
        jmp     .Ldraw
        /* One of one pixel loads the colour all the same. */
1:      cmpw    %dx, %di
        jne     2f
        cmpw    %ax, %bp
        jne     2f
        callw   .Lload_colour
2:      movw    %dx, %di
        movw    %ax, %bp
        jmp     .Lnext

/* A stroke from the pen by DX columns and AX rows, the pen moved to its
   end. One with rows is walked from its top down: BX the top's x, CX its
   row, AX the rows less one, DX the columns it moves on the way down, left
   or right as the loop chosen goes. */
.Ldraw:
        cmpb    $0, vgw_stroke_loaded
        je      .Lload_first
.Lloaded:
        testw   %ax, %ax
        jz      .Lrow
        movw    %di, %bx
        movw    %bp, %cx
        addw    %dx, %di
        addw    %ax, %bp
        testw   %ax, %ax
        jns     1f
        movw    %di, %bx
        movw    %bp, %cx
        negw    %dx
        negw    %ax
1:      movw    $.Lcolumn_rows, vgw_stroke_entry
        testw   %dx, %dx
        jz      .Lwalk
        movw    $.Lright_rows, vgw_stroke_entry
        jns     2f
        movw    $.Lleft_rows, vgw_stroke_entry
        negw    %dx
2:      cmpw    %ax, %dx
        jne     .Lslanted

/* The top row's bank mapped unless it is; where the rows reach from row 511
   into row 512, CX the rows before the crossing and vgw_stroke_rest the
   rest (else 0). */
.Lwalk:
        pushw   %bx
        movw    %cx, %bx
        movw    %ax, %cx
        incw    %cx
        movw    $0, vgw_stroke_rest
        xorb    %al, %al
        cmpw    $BANK_ROWS, %bx
        jl      1f
        incb    %al
        jmp     2f
1:      movw    %bx, %dx
        addw    %cx, %dx
        subw    $BANK_ROWS, %dx
        jle     2f
        movw    %dx, vgw_stroke_rest
        subw    %dx, %cx
2:      shlw    $7, %bx
        pushw   %bx
        movw    vgw_stroke_bank, %bx
        cmpb    (%bx), %al
        je      3f
        pushw   %cx
        calll   vgw_program_bank
        movw    vgw_stroke_segment, %fs
        popw    %cx
3:      popw    %bx
        popw    %ax
        pushw   %cx
        movb    %al, %cl
        andb    $7, %cl
        shrw    $3, %ax
        addw    %ax, %bx
        movb    $0x80, %ah
        shrb    %cl, %ah
        popw    %cx
        jmpw    *vgw_stroke_entry

.Lload_first:
        callw   .Lload_colour
        jmp     .Lloaded

/* The colour loaded, once: the map mask, then the function select value.
   AX and DX kept. */
.Lload_colour:
        cmpb    $0, vgw_stroke_loaded
        jne     1f
        movb    $1, vgw_stroke_loaded
        pushw   %ax
        pushw   %dx
        movw    $SEQUENCER, %dx
        movb    $2, %al
        movb    vgw_stroke_planes, %ah
        outw    %ax, %dx
        movw    $GRAPHICS, %dx
        movb    $3, %al
        movb    vgw_stroke_function, %ah
        outw    %ax, %dx
        popw    %dx
        popw    %ax
1:      retw

/* The loops, AH the pixel's bit, BX its offset, CX the rows. */
.Lcolumn_rows:
        cmpb    %ah, %gs:(%bx)
        movb    %ah, %gs:(%bx)
        subw    $-128, %bx
        decw    %cx
        jnz     .Lcolumn_rows
        jmp     .Lwalked

.macro  DIAGONAL turn, carry
1:      cmpb    %ah, %gs:(%bx)
        movb    %ah, %gs:(%bx)
        subw    $-128, %bx
        \turn   $1, %ah
        \carry  $0, %bx
        decw    %cx
        jnz     1b
        jmp     .Lwalked
.endm

.Lright_rows:
        DIAGONAL rorb, adcw
.Lleft_rows:
        DIAGONAL rolb, sbbw

/* The rows walked: on into bank 1 with the rest, or on to the next
   movement. */
.Lwalked:
        cmpw    $0, vgw_stroke_rest
        jne     1f
        jmp     .Lnext
1:      pushw   %ax
        pushw   %bx
        pushw   %dx
        movb    $1, %al
        calll   vgw_program_bank
        movw    vgw_stroke_segment, %fs
        popw    %dx
        popw    %bx
        popw    %ax
        movw    vgw_stroke_rest, %cx
        movw    $0, vgw_stroke_rest
        jmpw    *vgw_stroke_entry

/* Another slanted stroke: the line walk, from the top to the bottom end
   (it maps the first bank afresh, whatever it is told); DX is |dx|, its
   sign in the loop chosen. */
.Lslanted:
        cmpw    $.Lright_rows, vgw_stroke_entry
        je      1f
        negw    %dx
1:      addw    %bx, %dx                /* x2 */
        addw    %cx, %ax                /* y2 */
        pushl   $0xFF                   /* bank: not known */
        pushl   $0                      /* solid */
        movswl  %ax, %eax
        pushl   %eax
        movw    %bx, %ax                /* x1 */
        xchgw   %cx, %dx                /* y1, x2 */
        calll   vgw_line_draw
        movw    vgw_stroke_segment, %fs
        addw    $12, %sp
        jmp     .Lnext

/* A row, left to right: CH its first byte's pixels, DH its last byte's,
   DL the bytes after the first (at most 127). */
.Lrow:
        movw    %di, %ax                /* AX left, DX right */
        addw    %di, %dx
        movw    %dx, %di
        cmpw    %ax, %dx
        jge     1f
        xchgw   %ax, %dx
1:      movb    %al, %cl
        andb    $7, %cl
        movb    $0xFF, %ch
        shrb    %cl, %ch
        movb    %dl, %cl
        andb    $7, %cl
        movw    $0xFF80, %bx
        shrw    %cl, %bx
        shrw    $3, %ax
        shrw    $3, %dx
        subw    %ax, %dx
        movb    %bl, %dh
        xorb    %cl, %cl                /* CL: the row's bank */
        cmpw    $BANK_ROWS, %bp
        jl      2f
        incb    %cl
2:      movw    %bp, %bx
        shlw    $7, %bx
        addw    %ax, %bx
        pushw   %bx
        movw    vgw_stroke_bank, %bx
        cmpb    (%bx), %cl
        je      3f
        movb    %cl, %al
        pushw   %cx
        pushw   %dx
        calll   vgw_program_bank
        movw    vgw_stroke_segment, %fs
        popw    %dx
        popw    %cx
3:      popw    %bx
        movb    %ch, %al
        movb    %dl, %cl
        xorb    %ch, %ch
4:      jcxz    5f
        ROW_BYTE
        incw    %bx
        movb    $0xFF, %al
        decw    %cx
        jmp     4b
5:      andb    %dh, %al
        ROW_BYTE
        jmp     .Lnext

        .section .note.GNU-stack, "", @progbits
