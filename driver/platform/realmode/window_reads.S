/* Window reads into far memory in 16-bit code: hw::window_to_far_inverted,
   the loop of the screen read-back.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the others on the stack
   in 32-bit slots, the result in AX; EBX, ESI, EDI and EBP kept (only their
   low halves are used here, and saved); GS = 0xA000, ES = DS, which it
   points at the far block while it writes. */

        .code16

/* uint16_t vgw_window_to_far_inverted(uint16_t offset [AX], uint16_t to_offset [DX],
                                       uint16_t to_segment [CX], uint16_t count)

   Reads `count` window bytes from `offset` on, one read each in order, and
   writes the complement of each to the far bytes from to_segment:to_offset
   on (the offset wrapping within the segment); returns the window offset
   after the last. */
        .section .text.vgw_window_to_far_inverted, "ax", @progbits
        .globl  vgw_window_to_far_inverted
vgw_window_to_far_inverted:
        pushw   %si
        pushw   %di
        pushw   %es
        movw    %ax, %si
        movw    %dx, %di
        movw    %cx, %es
        movw    %ss:10(%esp), %cx
        jcxz    2f
1:      lodsb   %gs:(%si), %al
        notb    %al
        stosb
        loop    1b
2:      movw    %si, %ax
        popw    %es
        popw    %di
        popw    %si
        retl

        .section .note.GNU-stack, "", @progbits
