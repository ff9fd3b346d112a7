/* A run of evenly spaced dots cut to the screen, in 16-bit code:
   hw::keep_on_screen, the grid's rows and columns.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the fourth on the stack
   in a 32-bit slot; EBX, ESI, EDI and EBP kept (only their low halves are
   used here, and saved). */

        .code16

#include "kept_registers.inc"

/* void vgw_keep_on_screen(int16_t* start [AX], uint16_t* count [DX],
                           uint16_t step [CX], uint16_t limit)

   Of the dots start + i x step (0 <= i < count, step >= 1) keeps the run on
   0 to limit - 1: start moves to its first dot, count is cut; all unsigned
   16-bit, no division by zero, no quotient too wide. */
        .section .text.vgw_keep_on_screen, "ax", @progbits
        .globl  vgw_keep_on_screen
vgw_keep_on_screen:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        pushw   %bx
        movw    %ax, %si
        movw    %dx, %di
        movw    %cx, %bx
        movw    (%si), %cx              /* the first dot */
        testw   %cx, %cx
        jns     2f
        negw    %cx                     /* left of 0: 1 to 32768 behind */
        movw    %cx, %ax
        decw    %ax
        xorw    %dx, %dx
        divw    %bx
        incw    %ax                     /* the dots skipped */
        movw    (%di), %dx
        subw    %ax, %dx
        jnc     1f
        xorw    %dx, %dx
1:      movw    %dx, (%di)
        mulw    %bx
        subw    %cx, %ax                /* the first dot at 0 or right of it */
        movw    %ax, %cx
2:      movw    6(%bp), %ax
        cmpw    %ax, %cx
        jb      3f
        movw    $0, (%di)
3:      decw    %ax                     /* the dots that fit */
        subw    %cx, %ax
        xorw    %dx, %dx
        divw    %bx
        incw    %ax
        cmpw    %ax, (%di)
        jbe     4f
        movw    %ax, (%di)
4:      movw    %cx, (%si)
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
