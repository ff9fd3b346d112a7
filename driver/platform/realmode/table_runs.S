/* A table of runs of words in far memory, in 16-bit code: hw::far_word_runs,
   the ScaleTable's fill.

   Called from the compiled code with its conventions: a 32-bit near call,
   the arguments in EAX, EDX and ECX; EBX, ESI, EDI and EBP kept (only their
   low halves are used here, and saved); ES = DS, which it points at the
   table while it writes. */

        .code16

/* void vgw_far_word_runs(uint16_t segment [AX], uint16_t count [DX],
                          uint16_t run [CX])

   Writes from segment:0 on `run` copies of each word 0 to count - 1 (count
   and run at least 1, count * run at most 32,768). */
        .section .text.vgw_far_word_runs, "ax", @progbits
        .globl  vgw_far_word_runs
vgw_far_word_runs:
        pushw   %di
        pushw   %bx
        pushw   %es
        movw    %ax, %es
        xorw    %di, %di
        xorw    %ax, %ax
        movw    %cx, %bx
1:      movw    %bx, %cx
        rep stosw
        incw    %ax
        cmpw    %ax, %dx
        jne     1b
        popw    %es
        popw    %bx
        popw    %di
        retl

        .section .note.GNU-stack, "", @progbits
