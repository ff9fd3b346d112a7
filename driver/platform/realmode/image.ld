/* The real image: one 64 KB segment whose offset 0 is the header. Code,
   constants, data, zero-initialized data and the private stack all lie in the
   load image (zero-initialized data and the stack as zeros in the file), so a
   host that allocates the load image has all the memory the driver uses. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(vgw_image_start)

/* The private stack: the deepest use measured over every operation is 436
   bytes (a filled obround pad, which fills with a wide line that rounds its
   ends with pads; docs/performance.md lists each slot's, over the table's
   calls, the calls that nest deepest, the examples and generated sequences
   with hostile arguments). As the code was tuned it has been as deep as 488
   bytes. Above that lies the reserve for hardware interrupts: on a DOS that
   does not switch stacks for them, the timer, keyboard and mouse handlers
   and whatever is chained to them run on the stack they find, here. The
   reserve is at least 512 bytes over the deepest use ever measured: 1024 -
   488 = 536 (588 over today's). The emulated backend faults on any call, or
   any injected interrupt's handler, that goes below the bottom. */
VGW_STACK_SIZE = 1024;

SECTIONS
{
  .image 0 : {
    /* Gaps between functions hold one-byte NOPs, so the code disassembles
       in one sweep; after the code every gap, and the stack, is zeros. */
    FILL(0x90909090)
    KEEP(*(.vgw_header))
    *(.text .text.*)
    vgw_code_end = .;
    FILL(0)
    *(.rodata .rodata.*)
    vgw_data_start = .;       /* from here on the image is written: data, zero-initialized data, stack */
    *(.data .data.*)
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    vgw_stack_bottom = .;
    . += VGW_STACK_SIZE;
    vgw_stack_top = .;
    vgw_image_end = .;
  }

  vgw_image_paragraphs = ABSOLUTE(vgw_image_end) >> 4;

  /* The image has no start-up code, so nothing may need constructing. */
  .vgw_constructors (INFO) : { KEEP(*(.init_array .init_array.* .ctors .ctors.* .preinit_array)) }

  /* A flat image needs no linker tables: these must stay empty. */
  .vgw_linker_tables (INFO) : { *(.got .got.plt .igot.plt .plt .iplt .rel.* .rela.*) }

  /* Offsets of the segment words the loader relocates, one word each; not
     loaded, the packer writes them into the MZ relocation table. */
  .vgw_relocs 0 : { KEEP(*(.vgw_relocs)) }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*) }
}

ASSERT(vgw_image_end < 0x10000, "the image does not fit in one 64 KB segment")
ASSERT(vgw_image_start == 0, "the header is not at offset 0")
ASSERT(vgw_stack_top == vgw_image_end, "the private stack must end the image: the packer sets SP there")
ASSERT(SIZEOF(.vgw_constructors) == 0, "a global needs a constructor: make it constinit")
ASSERT(SIZEOF(.vgw_linker_tables) == 0, "the image needs a GOT, PLT or dynamic relocations")
