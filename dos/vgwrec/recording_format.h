/* The recording VGWREC.EXE writes and `vgw1024 decode` reads. Every number
   is little-endian. docs/recording.md describes it for users.

   Header, 16 bytes:
     0   8  "VGWREC", 0x1A, 0
     8   2  format version (VGW_REC_VERSION)
    10   2  header length in bytes (16)
    12   2  the recorder's load segment
    14   2  the driver's load segment (the block VGWREC loaded it into)

   Then records, each a tag byte, a 32-bit body length and the body:
     'E' driver_entry  info block segment, offset, host_magic as the host set
                       it; the result; then driver_code, table_offset,
                       table_segment and colour_count as the driver wrote
                       them (the recorder then puts its own table in the
                       host's block). 16 bytes.
     'C' call          slot byte, word count byte, the words in push order,
                       then the regions the operation reads, written before
                       the call goes to the driver
     'R' return        slot byte, AX word, DX word, then the regions the host
                       gets back, written after the driver returned
   Regions: a count byte, then for each an offset word, a segment word, a
   length word and that many bytes (read through the segment, the offset
   wrapping as the driver's reads do).

   A call whose return record is missing is one the host made but the
   recording does not show the end of (the host stopped, or the PC did). */
#ifndef VGW_RECORDING_FORMAT_H
#define VGW_RECORDING_FORMAT_H

#define VGW_REC_MAGIC "VGWREC\x1A"
#define VGW_REC_MAGIC_BYTES 8
#define VGW_REC_VERSION 1
#define VGW_REC_HEADER_BYTES 16
#define VGW_REC_TAG_ENTRY 'E'
#define VGW_REC_TAG_CALL 'C'
#define VGW_REC_TAG_RETURN 'R'
#define VGW_REC_RECORD_HEAD_BYTES 5 /* tag byte, body length */
#define VGW_REC_ENTRY_BODY_BYTES 16
#define VGW_REC_REGION_HEAD_BYTES 6
#define VGW_REC_MAX_REGIONS 4
#define VGW_REC_SLOT_COUNT 52

#endif
