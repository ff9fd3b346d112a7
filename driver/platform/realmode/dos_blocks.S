/* A DOS memory block placed at the top of the largest free area, in 16-bit
   code: hw::allocate_high.

   Called from the compiled code with its conventions: a 32-bit near call,
   the arguments in EAX and EDX, the result in AX; EBX, ESI, EDI and EBP kept
   (only their low halves are used here, and saved). DOS may change AX, BX,
   CX and DX. */

        .code16

#define DOS_NO_MEMORY   8
#define DOS_PROBE       0xFF00          /* more paragraphs than DOS ever grants */

/* uint16_t vgw_allocate_high(uint16_t n [AX], uint16_t* error [DX])

   Asks DOS for DOS_PROBE paragraphs to learn the largest free area, takes
   all of it but n paragraphs and two headers as a filler, then the block of
   n, which lands at the area's top, and frees the filler. Returns the
   block's segment; 0 with DOS's error at `error` when a request fails, or
   8 when DOS grants the probe (it is freed at once). */
        .section .text.vgw_allocate_high, "ax", @progbits
        .globl  vgw_allocate_high
vgw_allocate_high:
        pushw   %bx
        pushw   %si
        pushw   %di
        movw    %ax, %si
        movw    %dx, %di
        movw    $0x4800, %ax
        movw    $DOS_PROBE, %bx
        int     $0x21
        jc      1f
        call    .Lfree
        movw    $DOS_NO_MEMORY, %ax
        jmp     .Lfailed
1:      subw    $2, %bx                 /* the filler */
        subw    %si, %bx
        movw    $0x4800, %ax
        int     $0x21
        jc      .Lfailed
        pushw   %ax
        movw    $0x4800, %ax            /* the block */
        movw    %si, %bx
        int     $0x21
        popw    %dx
        pushfw
        pushw   %ax
        movw    %dx, %ax
        call    .Lfree
        popw    %ax
        popfw
        jnc     2f
.Lfailed:
        movw    %ax, (%di)
        xorw    %ax, %ax
2:      popw    %di
        popw    %si
        popw    %bx
        retl

/* Frees the block at segment AX. */
.Lfree: pushw   %es
        movw    %ax, %es
        movw    $0x4900, %ax
        int     $0x21
        popw    %es
        ret

        .section .note.GNU-stack, "", @progbits
