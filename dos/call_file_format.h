/* The call file: a call script in the binary form that `vgw1024 compile`
   writes and VGWHOST plays. Every word is little-endian.

   Header, 16 bytes:
     0   4  "VGWC"
     4   2  format version (VGW_CALL_FILE_VERSION)
     6   2  host_magic, for the HostInfoBlock passed to driver_entry
     8   2  offset of the HostInfoBlock in the host's data segment
    10   6  0
   The host's data segment is 64 KB and starts as zeros. Its data blocks lie
   where the emulated host puts them in its own segment (the HostInfoBlock
   first, each block on a word boundary), so that a pointer that runs past its
   block meets the same bytes on every host.

   Then the statements in script order, each a tag byte and its fields:
     'D' data     script line word, offset word, length word, the bytes: the
                  block is written into the data segment at this point
     'C' call     slot byte, word count byte, result kind byte
                  (VGW_CALL_RESULT_...), script line word, segment mask word
                  (bit i set: word i is the data segment's paragraph, which
                  only the player knows, plus the word the file holds), the
                  words in push order, then the operation's name (length byte,
                  characters)
     'P' peek     script line word, offset word, count word (0 for 65,536),
                  then the block's name (length byte, characters)
     'Q' peekptr  as peek; the offset is that of the far pointer to read
     'E' the end of the statements
   and, for probing the adapter itself rather than the driver (no call
   script writes them):
     'O' port word, byte: OUT of the byte to the port
     'I' port word: IN from the port, printed as "in PPPP: xx"
     'W' offset word, byte: the byte written to the video window at A000
     'R' offset word: a byte read from the window, printed as "read OOOO: xx"
   and DOS's memory functions:
     'a' paragraphs word: 48h, printed as "dos 48h BBBB: ok SSSS" or
         "dos 48h BBBB: error EEEE largest LLLL"
     'f' segment word: 49h, printed as "dos 49h SSSS: ok" or "... error EEEE"
     's' segment word, paragraphs word: 4Ah, printed as "dos 4Ah SSSS BBBB: ok"
         or "... error EEEE largest LLLL"
     'm' segment word: the chain of control blocks from DOS's first one,
         those at or above the segment, as "chain: MMMM M used SSSS, ..."
         (free or used, the size), ending at the 'Z' block */
#ifndef VGW_DOS_CALL_FILE_FORMAT_H
#define VGW_DOS_CALL_FILE_FORMAT_H

#define VGW_CALL_FILE_MAGIC "VGWC"
#define VGW_CALL_FILE_VERSION 1
#define VGW_CALL_FILE_HEADER_BYTES 16

#define VGW_CALL_TAG_DATA 'D'
#define VGW_CALL_TAG_CALL 'C'
#define VGW_CALL_TAG_PEEK 'P'
#define VGW_CALL_TAG_PEEKPTR 'Q'
#define VGW_CALL_TAG_END 'E'
#define VGW_CALL_TAG_PORT_OUT 'O'
#define VGW_CALL_TAG_PORT_IN 'I'
#define VGW_CALL_TAG_WINDOW_WRITE 'W'
#define VGW_CALL_TAG_WINDOW_READ 'R'
#define VGW_CALL_TAG_DOS_ALLOCATE 'a'
#define VGW_CALL_TAG_DOS_FREE 'f'
#define VGW_CALL_TAG_DOS_RESIZE 's'
#define VGW_CALL_TAG_DOS_CHAIN 'm'

#define VGW_CALL_RESULT_NONE 0
#define VGW_CALL_RESULT_BYTE 1
#define VGW_CALL_RESULT_WORD 2
#define VGW_CALL_RESULT_FAR 3

/* A call has at most this many argument words; a name is at most this long. */
#define VGW_CALL_MAX_WORDS 16
#define VGW_CALL_MAX_NAME 255

#endif
