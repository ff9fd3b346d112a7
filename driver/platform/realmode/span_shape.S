/* The bytes of one row's span, in 16-bit code: hw::span_shape.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the fourth on the stack
   in a 32-bit slot; EBX, ESI, EDI and EBP kept (only their low halves are
   used here, and saved). */

        .code16

#include "kept_registers.inc"

#define RASTER_AND      0x08
#define RASTER_OR       0x10
#define STORE_WHOLE     0               /* hw::SpanShape::how */
#define LATCHED_WHOLE   1

/* void vgw_span_shape(hw::SpanShape* out [AX], int16_t left [DX],
                       int16_t right [CX], uint8_t function)

   The span from column left to right (left <= right): its first byte column,
   the partial first and last bytes' masks (0xFF >> (left & 7) and the bits
   from the top down to right & 7; one byte's both masks in the first), which
   a mask of 0xFF joins to the whole bytes; under AND every byte's data
   complemented; whole bytes stored without a read under OR and AND, latched
   otherwise. */
        .section .text.vgw_span_shape, "ax", @progbits
        .globl  vgw_span_shape
vgw_span_shape:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        pushw   %bx
        movw    %ax, %di
        movw    %dx, %si
        movw    %dx, %ax
        shrw    $3, %ax
        movw    %ax, (%di)              /* first */
        movw    %cx, %bx
        shrw    $3, %bx
        subw    %ax, %bx
        incw    %bx                     /* last - first + 1 */
        andb    $7, %cl                 /* DL the last byte's mask */
        incb    %cl
        movw    $0xFF00, %dx
        shrw    %cl, %dx
        movw    %si, %cx                /* DH the first byte's */
        andb    $7, %cl
        movb    $0xFF, %dh
        shrb    %cl, %dh
        cmpw    $1, %bx
        jne     1f
        andb    %dl, %dh                /* one byte: both masks in the first */
        movb    $0xFF, %dl
1:      movb    6(%bp), %al
        xorb    %ah, %ah                /* AH 0xFF under AND, else 0 */
        movb    $LATCHED_WHOLE, %ch
        cmpb    $RASTER_AND, %al
        jne     2f
        notb    %ah
        movb    $STORE_WHOLE, %ch
2:      cmpb    $RASTER_OR, %al
        jne     3f
        movb    $STORE_WHOLE, %ch
3:      movb    %ch, 9(%di)             /* how */
        movb    %ah, %al
        notb    %al
        movb    %al, 6(%di)             /* fill */
        xorw    %cx, %cx                /* CL has, CH data */
        cmpb    $0xFF, %dh
        je      4f
        movb    %dh, %ch
        xorb    %ah, %ch
        incb    %cl
        decw    %bx
4:      movb    %ch, 4(%di)             /* lead */
        movb    %cl, 7(%di)             /* has_lead */
        xorw    %cx, %cx
        cmpb    $0xFF, %dl
        je      5f
        movb    %dl, %ch
        xorb    %ah, %ch
        incb    %cl
        decw    %bx
5:      movb    %ch, 5(%di)             /* tail */
        movb    %cl, 8(%di)             /* has_tail */
        movw    %bx, 2(%di)             /* whole */
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
