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

/* void vgw_circle_rows(const hw::CircleRowsArgs* args [AX])

   For each of `rows` rows from the (min, max) pair at FS:entry
   down, 4 bytes a row: the point x + g (x - g with `left`) widens the row's
   pair, or sets both its words when min > max. Between rows, with y the
   height of the row left, the term falls by 2y + 1 and the root g steps
   down while the term is below 0 (adding the new 2g, g staying at least 1),
   then up while it is 2g or more (taking off the old 2g).

   Registers: EAX the term, ECX 2g, EDX 2y + 1, SI the point, which moves
   by BX (1, or -1 on the left) as g steps up, DI the pair and above it the
   rows left after this one, BP scratch. */
        .section .text.vgw_circle_rows, "ax", @progbits
        .globl  vgw_circle_rows
vgw_circle_rows:
        pushl   %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movw    %ax, %si
        movw    C_SEGMENT(%si), %fs
        movw    C_ROWS(%si), %di
        subw    $1, %di
        jb      .Lcr_done               /* no rows */
        shll    $16, %edi
        movw    C_ENTRY(%si), %di
        movzwl  C_ROOT(%si), %ecx
        movw    C_X(%si), %bp
        movw    $1, %bx
        cmpb    $0, C_LEFT(%si)
        je      1f
        negw    %bx
        subw    %cx, %bp
        subw    %cx, %bp
1:      addw    %cx, %bp                /* x + g, or x - g on the left */
        addl    %ecx, %ecx
        movl    C_TERM(%si), %eax
        movswl  C_Y(%si), %edx
        leal    1(%edx,%edx), %edx
        movw    %bp, %si
.Lcr_row:
        movw    %fs:(%di), %bp
        cmpw    %fs:2(%di), %bp
        jg      .Lcr_empty
        cmpw    %bp, %si
        jl      .Lcr_min
        cmpw    %fs:2(%di), %si
        jle     3f
        movw    %si, %fs:2(%di)
3:      addw    $4, %di
        subl    $0x10000, %edi
        jb      .Lcr_done
        subl    %edx, %eax              /* the term less 2y + 1 */
        leal    2(%edx), %edx           /* (the flags kept) */
        js      .Lcr_down
4:      cmpl    %ecx, %eax
        jl      .Lcr_row
        subl    %ecx, %eax
        addl    $2, %ecx
        addw    %bx, %si
        cmpl    %ecx, %eax
        jl      .Lcr_row
        subl    %ecx, %eax
        addl    $2, %ecx
        addw    %bx, %si
        jmp     4b
.Lcr_down:
        cmpl    $2, %ecx
        jbe     4b
        subl    $2, %ecx
        addl    %ecx, %eax
        subw    %bx, %si
        testl   %eax, %eax
        js      .Lcr_down
        jmp     4b
.Lcr_min:
        movw    %si, %fs:(%di)          /* left of min, so not right of max */
        jmp     3b
.Lcr_empty:
        movw    %si, %fs:(%di)          /* no point yet: both ends */
        movw    %si, %fs:2(%di)
        addw    $4, %di
        subl    $0x10000, %edi
        jb      .Lcr_done
        subl    %edx, %eax
        leal    2(%edx), %edx
        jns     4b
        jmp     .Lcr_down
.Lcr_done:
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        retl

        .section .note.GNU-stack, "", @progbits
