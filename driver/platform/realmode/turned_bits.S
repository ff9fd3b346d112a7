/* Turned copies of a bitmap in far memory, in 16-bit code: hw::turned_copy,
   the copy a blit in orientations 1 to 7 draws from.

   Called from the compiled code with its conventions: a 32-bit near call,
   the first three arguments in EAX, EDX and ECX and the others on the stack
   in 32-bit slots, the result in AL; EBX, ESI, EDI and EBP kept (only their
   low halves are used here, and saved); ES = DS = SS, which it points at the
   far blocks while it copies; FS is free and takes the source's segment. */

        .code16

#include "kept_registers.inc"

/* The arguments on the stack, above BP */
#define P_BYTES         6(%bp)
#define P_LAST_COLUMN   10(%bp)
#define P_LAST_ROW      14(%bp)
#define P_ORIENTATION   18(%bp)

/* Working words below the saved registers */
#define L_BITMAP        -10(%bp)        /* near address of the bitmap's far pointer */
#define L_AREAS         -12(%bp)        /* near address of the two areas' far pointers */
#define L_ROWS          -14(%bp)
#define L_STORED        -16(%bp)        /* stored bytes a row */
#define L_LINES         -32(%bp)        /* source rows after this one */
/* The quarter turns' words */
#define L_K_STEP        -20(%bp)        /* source offset from one row of a block to the next */
#define L_J_SRC         -22(%bp)        /* the block's first source row */
#define L_J_SRC_STEP    -24(%bp)        /* the next block's, from it */
#define L_J_OUT         -26(%bp)        /* the block's first copy byte */
#define L_BX_OUT_STEP   -28(%bp)        /* the next source byte's, from it */
#define L_M_STEP        -30(%bp)        /* the next pixel's copy byte, from it */
#define L_J_LEFT        -18(%bp)        /* blocks not yet done */
#define L_BX_LEFT       -34(%bp)        /* source bytes of the block not yet done */
#define L_P             -36(%bp)        /* the source byte's offset in the block's first row */
#define L_OUT           -38(%bp)        /* its first pixel's copy byte */
#define L_M_LEFT        -40(%bp)        /* its pixels not yet gathered */
#define L_KCOUNT        -42(%bp)        /* source rows in the last block (a byte) */
#define L_B0            -44(%bp)        /* the block's first row's byte (a byte) */
#define L_BYTES         -52(%bp)        /* a short block's eight bytes, zeros past its rows */
#define L_WORDS         44              /* bytes of working words */

#define AREA_BYTES      0x2000

/* bool vgw_turned_copy(hw::FarPtr* bitmap [AX], const hw::FarPtr* areas [DX],
                        uint16_t rows [CX], uint16_t bytes, uint16_t last_column,
                        uint16_t last_row, uint8_t orientation)

   Refuses (0) when the orientation is above 7, when the first area's segment
   is 0, when rows x bytes is not the shape the orientation gives the stored
   bitmap (width last_column + 1, height last_row + 1, (last_column >> 3) + 1
   bytes a row) or when a copy would not fit its area of 0x2000 bytes.
   Orientations 4 to 7 first copy the stored rows, last first, into the
   second area; 6 is that copy. The others then build the copy in the first
   area, writing each of its `rows` x `bytes` bytes once. A half turn reverses
   each row and takes the rows last first. A quarter turn gathers each copy
   byte whole from eight source rows (a column of the copy is a row of the
   source): the eight source bytes of a block are shifted out together, a bit
   from each, into the copy's byte, and rows past the source's last count as
   zeros. Points `bitmap` at the copy and returns 1. */
        .section .text.vgw_turned_copy, "ax", @progbits
        .globl  vgw_turned_copy
vgw_turned_copy:
        pushw   %bp
        movw    %sp, %bp
        pushw   %si
        pushw   %di
        pushw   %bx
        pushw   %es
        subw    $L_WORDS, %sp
        movw    %ax, L_BITMAP
        movw    %dx, L_AREAS
        movw    %cx, L_ROWS
        movb    P_ORIENTATION, %bl
        cmpb    $7, %bl
        ja      .Lrefuse
        movw    %dx, %si
        cmpw    $0, 2(%si)              /* no ScratchBuffer */
        je      .Lrefuse
        movw    P_LAST_COLUMN, %cx
        movw    P_LAST_ROW, %di
        movw    %cx, %si
        shrw    $3, %si
        incw    %si
        movw    %si, L_STORED
        movw    %di, %ax                /* the shape: h rows of the stored bytes, */
        testb   $1, %bl
        jz      1f
        movw    %cx, %ax                /* or w rows of (last_row >> 3) + 1 bytes */
        movw    %di, %si
        shrw    $3, %si
        incw    %si
1:      incw    %ax
        cmpw    %ax, L_ROWS
        jne     .Lrefuse
        cmpw    %si, P_BYTES
        jne     .Lrefuse
        movw    L_ROWS, %ax
        mulw    %si
        testw   %dx, %dx
        jnz     .Lrefuse
        cmpw    $AREA_BYTES, %ax
        ja      .Lrefuse
        testb   $4, %bl
        jz      .Lturn

        /* The flipped copy: the last stored row first, into the second area */
        movw    L_STORED, %bx
        movw    %bx, %ax
        mulw    %di                     /* the last row's first byte */
        testw   %dx, %dx
        jnz     .Lrefuse
        movw    $AREA_BYTES, %dx
        subw    %bx, %dx
        cmpw    %dx, %ax
        ja      .Lrefuse
        movw    L_BITMAP, %si
        addw    (%si), %ax
        movw    2(%si), %dx
        movw    L_AREAS, %si
        movw    4(%si), %di
        movw    6(%si), %es
        movw    %ax, %si
        movw    %di, %ax                /* the row count: last_row + 1, at least 1 */
        movw    P_LAST_ROW, %di
        incw    %di
        xchgw   %ax, %di
        pushw   %ds
        movw    %dx, %ds
2:      movw    %bx, %cx
        rep movsb
        subw    %bx, %si                /* back over the row copied and the one above */
        subw    %bx, %si
        decw    %ax
        jnz     2b
        popw    %ds
        movw    L_AREAS, %si
        movw    L_BITMAP, %di
        movw    4(%si), %ax
        movw    %ax, (%di)
        movw    6(%si), %ax
        movw    %ax, 2(%di)
        movb    P_ORIENTATION, %bl
        cmpb    $6, %bl
        je      .Ldone
        xorb    $2, %bl                 /* 4 by half a turn, 5 clockwise, 7 counter-clockwise */

        /* The walks: 1 and 3 turn a quarter (below), 2 turns half round:
           source pixel (x, y) to copy row last_row - y, column last_column - x.
           Each row is read from its last byte back, each byte reversed; the
           reversed row, shifted left over the last byte's unused bits, is the
           copy's row, which so ends in zeros. */
.Lturn: testb   $1, %bl
        jnz     .Ltranspose
        movw    L_AREAS, %si
        movw    2(%si), %es
        movw    L_STORED, %ax
        movw    P_LAST_ROW, %di
        movw    %di, L_LINES
        mulw    %di
        movw    (%si), %di
        addw    %ax, %di                /* the copy's last row, for the first */
        movw    L_BITMAP, %bx
        movw    2(%bx), %fs
        movw    (%bx), %si
        movw    %di, (%bx)
        subw    %ax, (%bx)              /* the bitmap drawn is the copy */
        movw    %es, 2(%bx)
        movb    P_LAST_COLUMN, %cl
        notb    %cl
        andb    $7, %cl                 /* the last byte's unused bits */
        addw    L_STORED, %si
        decw    %si                     /* the first row's last byte */
1:      movw    L_STORED, %dx
        incw    %dx                     /* a byte read a pass, and one written after the first */
        xorb    %bl, %bl
2:      movb    %bl, %bh
        xorb    %bl, %bl
        cmpw    $1, %dx
        je      3f
        movb    %fs:(%si), %al
        decw    %si
        rolb    $4, %al                 /* reversed: nibbles, pairs, bits */
        movb    %al, %ah
        andb    $0xCC, %al
        shrb    $2, %al
        andb    $0x33, %ah
        shlb    $2, %ah
        orb     %ah, %al
        movb    %al, %ah
        andb    $0xAA, %al
        shrb    $1, %al
        andb    $0x55, %ah
        addb    %ah, %ah
        orb     %ah, %al
        movb    %al, %bl
3:      cmpw    L_STORED, %dx
        ja      4f
        movw    %bx, %ax
        shlw    %cl, %ax
        movb    %ah, %es:(%di)
        incw    %di
4:      decw    %dx
        jnz     2b
        movw    L_STORED, %ax
        addw    %ax, %si                /* the next row's last byte */
        addw    %ax, %si
        subw    %ax, %di                /* the copy's row above */
        subw    %ax, %di
        subw    $1, L_LINES
        jnc     1b
        jmp     .Ldone

        /* The quarter turns: walk 1 takes source pixel (x, y) to copy row
           last_column - x, column y; walk 3 to row x, column last_row - y.
           Copy byte j of a row holds columns 8j to 8j + 7: the source rows of
           block j, from its first (row 8j, or last_row - 8j) on by L_K_STEP. */
.Ltranspose:
        movw    P_BYTES, %cx
        movw    L_STORED, %dx
        movw    L_AREAS, %si
        movw    (%si), %di
        movw    2(%si), %es
        movw    L_BITMAP, %si
        movw    2(%si), %fs
        movw    (%si), %ax
        movw    %di, (%si)              /* the bitmap drawn is the copy */
        movw    %es, 2(%si)
        movw    %ax, L_J_SRC
        movw    %dx, L_K_STEP
        movw    %cx, L_M_STEP
        testb   $2, %bl
        jnz     1f
        movw    P_LAST_COLUMN, %ax      /* walk 1: from the copy's last row up */
        mulw    %cx
        addw    %ax, %di
        negw    L_M_STEP
        jmp     2f
1:      movw    P_LAST_ROW, %ax         /* walk 3: from the source's last row up */
        mulw    L_K_STEP
        addw    %ax, L_J_SRC
        negw    L_K_STEP
2:      movw    %di, L_J_OUT
        movw    L_K_STEP, %ax
        shlw    $3, %ax
        movw    %ax, L_J_SRC_STEP
        movw    L_M_STEP, %ax
        shlw    $3, %ax
        movw    %ax, L_BX_OUT_STEP
        movw    %cx, L_J_LEFT
        movb    P_LAST_ROW, %al
        andb    $7, %al
        incb    %al
        movb    %al, L_KCOUNT

.Lblock:
        movw    L_J_SRC, %ax
        movw    %ax, L_P
        movw    L_J_OUT, %ax
        movw    %ax, L_OUT
        movw    L_STORED, %ax
        movw    %ax, L_BX_LEFT
.Lcolumn:
        movw    L_P, %si
        movw    L_K_STEP, %di
        cmpw    $1, L_J_LEFT
        jne     3f
        cmpb    $8, L_KCOUNT
        jne     4f
3:      movb    %fs:(%si), %al          /* eight rows: the bytes into registers */
        movb    %al, L_B0
        addw    %di, %si
        movb    %fs:(%si), %ah
        addw    %di, %si
        movb    %fs:(%si), %bl
        addw    %di, %si
        movb    %fs:(%si), %bh
        addw    %di, %si
        movb    %fs:(%si), %cl
        addw    %di, %si
        movb    %fs:(%si), %ch
        addw    %di, %si
        movb    %fs:(%si), %dl
        addw    %di, %si
        movb    %fs:(%si), %dh
        jmp     6f
4:      xorw    %ax, %ax                /* fewer: through L_BYTES, zeros after them */
        movw    %ax, L_BYTES
        movw    %ax, -50(%bp)
        movw    %ax, -48(%bp)
        movw    %ax, -46(%bp)
        leaw    L_BYTES, %bx
        movb    L_KCOUNT, %cl
5:      movb    %fs:(%si), %al
        movb    %al, (%bx)
        addw    %di, %si
        incw    %bx
        decb    %cl
        jnz     5b
        movb    L_BYTES, %al
        movb    %al, L_B0
        movb    -51(%bp), %ah
        movw    -50(%bp), %bx
        movw    -48(%bp), %cx
        movw    -46(%bp), %dx
6:      movw    $8, L_M_LEFT            /* the source byte's pixels: 8, or the last byte's */
        cmpw    $1, L_BX_LEFT
        jne     7f
        movw    P_LAST_COLUMN, %si
        andw    $7, %si
        incw    %si
        movw    %si, L_M_LEFT
7:      movw    L_OUT, %di
        movw    L_M_STEP, %si
8:      shlb    L_B0                    /* a pixel: its bit of each row, the first row's on top */
        adcb    %al, %al
        shlb    %ah
        adcb    %al, %al
        shlb    %bl
        adcb    %al, %al
        shlb    %bh
        adcb    %al, %al
        shlb    %cl
        adcb    %al, %al
        shlb    %ch
        adcb    %al, %al
        shlb    %dl
        adcb    %al, %al
        shlb    %dh
        adcb    %al, %al
        movb    %al, %es:(%di)
        addw    %si, %di
        decw    L_M_LEFT
        jnz     8b
        incw    L_P
        movw    L_BX_OUT_STEP, %ax
        addw    %ax, L_OUT
        decw    L_BX_LEFT
        jnz     .Lcolumn
        movw    L_J_SRC_STEP, %ax
        addw    %ax, L_J_SRC
        incw    L_J_OUT
        decw    L_J_LEFT
        jnz     .Lblock

.Ldone: movw    $1, %ax
        jmp     8f
.Lrefuse:
        xorw    %ax, %ax
8:      leaw    -8(%bp), %sp
        popw    %es
        restore_kept_and_return

        .section .note.GNU-stack, "", @progbits
