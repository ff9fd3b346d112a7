/* A circle's points on consecutive rows taken into a table of spans, in
   16-bit code: hw::far_circle_rows, the circular edges of the wide arcs (its
   arguments in hw::CircleRowsArgs, platform/realmode/hw_impl.hpp).

   Called from the compiled code with its conventions: a 32-bit near call,
   the argument in EAX; EBX, ESI, EDI and EBP kept (saved whole, since their
   upper halves are used here); FS is free and takes the table's segment. */

        .code16

/* Offsets in hw::CircleRowsArgs */
#define C_SEGMENT 0
#define C_ENTRY   2
#define C_ROWS    4
#define C_Y       6
#define C_X       8
#define C_ROOT    10
#define C_TERM    12
#define C_LEFT    16

        .section .bss.vgw_circle_rows, "aw", @nobits
vgw_cr_rows:                    /* rows left */
        .skip   2
vgw_cr_mask:                    /* 0xFFFF on the left side, else 0 */
        .skip   2

/* void vgw_circle_rows(const hw::CircleRowsArgs* args [AX])

   For each of `rows` rows from the (min, max) pair at FS:entry
   down, 4 bytes a row: the point x + g (x - g with `left`) widens the row's
   pair, or sets both its words when min > max. Between rows, with y the
   height of the row left, the term falls by 2y + 1 and the root g steps
   down while the term is below 0 (adding the new 2g, g staying at least 1),
   then up while it is 2g or more (taking off the old 2g).

   Registers: EAX the term, EBX g, DX the point, SI y, DI the pair, BP x
   less the mask (the point is then g XOR mask plus BP: x - g on the left),
   ECX scratch. */
        .section .text.vgw_circle_rows, "ax", @progbits
        .globl  vgw_circle_rows
vgw_circle_rows:
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movw    %ax, %si
        movw    C_SEGMENT(%si), %fs
        movw    C_ENTRY(%si), %di
        movw    C_ROWS(%si), %ax
        testw   %ax, %ax
        jz      .Lcr_done
        movw    %ax, vgw_cr_rows
        xorw    %ax, %ax
        cmpb    $0, C_LEFT(%si)
        je      1f
        decw    %ax
1:      movw    %ax, vgw_cr_mask
        movw    C_X(%si), %bp
        subw    %ax, %bp
        movzwl  C_ROOT(%si), %ebx
        movl    C_TERM(%si), %eax
        movw    C_Y(%si), %si
.Lcr_row:
        movw    %bx, %dx
        xorw    vgw_cr_mask, %dx
        addw    %bp, %dx
        movw    %fs:(%di), %cx
        cmpw    %fs:2(%di), %cx
        jle     2f
        movw    %dx, %fs:(%di)          /* no point yet: both ends */
        movw    %dx, %fs:2(%di)
        jmp     4f
2:      cmpw    %cx, %dx
        jge     3f
        movw    %dx, %fs:(%di)
3:      cmpw    %fs:2(%di), %dx
        jle     4f
        movw    %dx, %fs:2(%di)
4:      addw    $4, %di
        decw    vgw_cr_rows
        jz      .Lcr_done
        movswl  %si, %ecx
        subl    %ecx, %eax              /* the term less 2y + 1 */
        subl    %ecx, %eax
        decl    %eax
        incw    %si
5:      testl   %eax, %eax
        js      .Lcr_down
6:      movl    %ebx, %ecx
        addl    %ecx, %ecx
        cmpl    %ecx, %eax
        jl      .Lcr_row
        subl    %ecx, %eax
        incl    %ebx
        jmp     6b
.Lcr_down:
        cmpl    $1, %ebx
        jbe     6b
        decl    %ebx
        addl    %ebx, %eax
        addl    %ebx, %eax
        jmp     5b
.Lcr_done:
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        retl

        .section .note.GNU-stack, "", @progbits
