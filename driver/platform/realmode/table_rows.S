/* The rows of a span table painted, in 16-bit code: hw::window_table_rows,
   the row painter of the wide lines' scan fill (its arguments in
   hw::TableRowsArgs, platform/realmode/hw_impl.hpp).

   Called from the compiled code with its conventions: a 32-bit near call,
   the argument in EAX, the result in AX; EBX, ESI, EDI and EBP kept (only
   their low halves are used here, and saved); GS = 0xA000, ES = DS, which it
   points at the window while it writes; FS is free and takes the table's
   segment. A partial byte gets a latched write: a compare with the window
   byte loads the latches, then the byte is written. */

        .code16

#include "kept_registers.inc"
#include "span_bytes.inc"

/* Offsets in hw::TableRowsArgs */
#define T_SEGMENT 0
#define T_ENTRY   2
#define T_COUNT   4
#define T_OFFSET  6
#define T_SHIFT   8
#define T_OP      10
#define T_READY   11

        .section .bss.vgw_table_rows, "aw", @nobits
vgw_tr_end:                     /* the entry after the last row's */
        .skip   2
vgw_tr_offset:
        .skip   2
vgw_tr_shift:
        .skip   2
vgw_tr_store:                   /* 1 under OR and AND: whole bytes written without a read */
        .skip   1

/* uint16_t vgw_table_rows(const hw::TableRowsArgs* args [AX])

   `count` rows of (min, max) word pairs from FS:entry, 4 bytes a row, onto
   the window rows from `offset` on, 128 bytes apart. A row whose min > max,
   or whose span moved by `shift` lies right of column 1023 or left of column
   0, is skipped; the others are cut to columns 0 to 1023 and written: the
   partial first and last bytes latched, the whole bytes between 0xFF (under
   AND every byte's data complemented). With `ready` 0 the walk stops before
   the first row it would write. Returns the rows passed. */
        .section .text.vgw_table_rows, "ax", @progbits
        .globl  vgw_table_rows
vgw_table_rows:
        save_kept
        movw    %ax, %si
        movw    T_SEGMENT(%si), %fs
        movw    T_OFFSET(%si), %ax
        movw    %ax, vgw_tr_offset
        movw    T_SHIFT(%si), %ax
        movw    %ax, vgw_tr_shift
        movb    T_OP(%si), %al
        xorw    %dx, %dx                /* dl invert, dh store */
        cmpb    $0x08, %al
        jne     1f
        decb    %dl
        incb    %dh
1:      cmpb    $0x10, %al
        jne     2f
        incb    %dh
2:      movb    %dh, vgw_tr_store
        movb    T_READY(%si), %cl
        movw    T_ENTRY(%si), %bp       /* BP: the row's entry */
        movw    T_COUNT(%si), %si
        shlw    $2, %si
        addw    %bp, %si
        movw    %si, vgw_tr_end
        pushw   %bp
        pushw   %es
        pushw   %gs
        popw    %es
        movb    %dl, %ah                /* AH: the inversion, for every row */
        cmpw    %si, %bp
        je      .Ltr_done
.Ltr_row:
        movw    %fs:0(%bp), %si
        movw    %fs:2(%bp), %di
        cmpw    %di, %si
        jg      .Ltr_next
        addw    vgw_tr_shift, %si
        addw    vgw_tr_shift, %di
        cmpw    $1023, %si
        jg      .Ltr_next
        testw   %di, %di
        js      .Ltr_next
        testw   %si, %si
        js      .Ltr_left
.Ltr_cut_left:
        cmpw    $1023, %di
        jg      .Ltr_right
.Ltr_cut_right:
        testb   %cl, %cl
        jz      .Ltr_done
/* The row: BX its first byte, DL the lead mask, DH the tail mask (0xFF:
   none), DI the whole bytes. */
        span_masks %si, %di
        movw    %si, %bx
        shrw    $3, %bx
        addw    vgw_tr_offset, %bx
        shrw    $3, %si
        shrw    $3, %di
        subw    %si, %di
        jz      .Ltr_one
5:      incw    %di
        cmpb    $0xFF, %dl
        je      6f
        movb    %dl, %al
        xorb    %ah, %al
        cmpb    %al, %es:(%bx)
        movb    %al, %es:(%bx)
        incw    %bx
        decw    %di
6:      cmpb    $0xFF, %dh
        je      7f
        decw    %di
7:      movw    %di, %cx
        jcxz    9f
        movb    $0xFF, %al
        xorb    %ah, %al
        cmpb    $0, vgw_tr_store
        je      8f
        movw    %bx, %di
        rep stosb
        movw    %di, %bx
        jmp     9f
8:      cmpb    %al, %es:(%bx)
        movb    %al, %es:(%bx)
        incw    %bx
        loop    8b
9:      cmpb    $0xFF, %dh
        je      10f
        movb    %dh, %al
        xorb    %ah, %al
        cmpb    %al, %es:(%bx)
        movb    %al, %es:(%bx)
10:     movb    $1, %cl                 /* a row was written: ready */
.Ltr_next:
        addw    $4, %bp
        subw    $-128, vgw_tr_offset
        cmpw    vgw_tr_end, %bp
        jne     .Ltr_row
        jmp     .Ltr_done

/* Rarer turns, out of the way of the common row. */
.Ltr_left:
        xorw    %si, %si
        jmp     .Ltr_cut_left
.Ltr_right:
        movw    $1023, %di
        jmp     .Ltr_cut_right
.Ltr_one:
        andb    %dh, %dl
        movb    $0xFF, %dh
        jmp     5b

.Ltr_done:
        popw    %es
        popw    %ax
        subw    %ax, %bp                /* the rows passed */
        movw    %bp, %ax
        shrw    $2, %ax
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
