/* VGWREC.EXE: one segment, CS = DS = ES = SS, laid out as the driver is: the
   header at offset 0 (the MZ entry point 0000:0000), then code, constants,
   data, zero-initialized data and the stack, all in the load image, so that
   a host that allocates only the load image's size has all of the
   recorder's memory. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(vgw_image_start)

VGWREC_STACK_SIZE = 1024;

SECTIONS
{
  .image 0 : {
    KEEP(*(.vgwrec_header))
    FILL(0x90909090)
    *(.text .text.*)
    vgw_code_end = .;
    FILL(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    vgw_stack_bottom = .;
    . += VGWREC_STACK_SIZE;
    vgw_stack_top = .;
  }

  vgw_image_end = ABSOLUTE(vgw_stack_top);
  vgw_image_paragraphs = ABSOLUTE(vgw_stack_top) >> 4;

  .vgw_relocs 0 : { KEEP(*(.vgw_relocs)) }

  /* No start-up code runs constructors: nothing may need one. */
  .vgwrec_constructors (INFO) : { KEEP(*(.init_array .init_array.* .ctors .ctors.* .preinit_array)) }
  .vgwrec_linker_tables (INFO) : { *(.got .got.plt .igot.plt .plt .iplt .rel.* .rela.*) }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*) }
}

/* The recorder answers driver_entry with the driver's size: a host that
   shrinks its block to that must keep all of the recorder (0x4C5
   paragraphs, the size the driver reports). */
ASSERT(vgw_stack_top <= 0x4C50, "VGWREC is larger than the driver it stands in for")
ASSERT(vgw_image_start == 0, "the header is not at offset 0")
ASSERT(SIZEOF(.vgwrec_constructors) == 0, "a global needs a constructor: make it constinit")
ASSERT(SIZEOF(.vgwrec_linker_tables) == 0, "VGWREC needs a GOT, PLT or dynamic relocations")
