/* VGWHOST.EXE: one segment, CS = DS = ES = SS, whose offset 0 is the
   start-up code (the MZ entry point 0000:0000). Zero-initialized data and the
   stack lie in the load image, so DOS's loader gives the program all of it;
   the stack ends the image, where the packer puts SP. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(vgwhost_start)

VGWHOST_STACK_SIZE = 4096;

SECTIONS
{
  .image 0 : {
    FILL(0x90909090)
    KEEP(*(.vgwhost_start))
    *(.text .text.*)
    FILL(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    . += VGWHOST_STACK_SIZE;
    vgwhost_stack_top = .;
  }

  vgwhost_paragraphs = ABSOLUTE(vgwhost_stack_top) >> 4;

  /* No start-up code runs constructors: nothing may need one. */
  .vgwhost_constructors (INFO) : { KEEP(*(.init_array .init_array.* .ctors .ctors.* .preinit_array)) }
  .vgwhost_linker_tables (INFO) : { *(.got .got.plt .igot.plt .plt .iplt .rel.* .rela.*) }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*) }
}

ASSERT(vgwhost_stack_top < 0x10000, "VGWHOST does not fit in one 64 KB segment")
ASSERT(vgwhost_start == 0, "the start-up code is not at offset 0")
ASSERT(SIZEOF(.vgwhost_constructors) == 0, "a global needs a constructor: make it constinit")
ASSERT(SIZEOF(.vgwhost_linker_tables) == 0, "VGWHOST needs a GOT, PLT or dynamic relocations")
