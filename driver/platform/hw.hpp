// The driver's whole contact with the machine: I/O ports, the video window at
// segment 0xA000, far memory, DOS and the video BIOS. Each build supplies the
// definitions through its own hw_impl.hpp (realmode: inline assembly; native:
// calls into the machine models).
#pragma once

#include <stdint.h>

namespace hw {

// A real-mode far pointer as it lies in memory: offset word, then segment word.
struct FarPtr {
  uint16_t offset;
  uint16_t segment;
};

// Outcome of a DOS memory call: on failure `error` is DOS's code (7, 8, 9) and
// `largest` the size DOS reports back in BX (largest free block, or for a
// resize the most the block can hold).
struct DosResult {
  uint16_t value;    // segment granted (48h); unused otherwise
  uint16_t error;    // 0 on success
  uint16_t largest;  // BX on failure
};

struct VideoMode {
  uint8_t mode;
  uint8_t page;
};

// Span rows: the bytes of one row's span (raster/adapter.hpp builds it). The
// layout is fixed: the real image's assembly reads it by offset.
struct SpanShape {
  uint16_t first;   // 0: byte column of the first byte
  uint16_t whole;   // 2: whole bytes, after the first byte if it is partial
  uint8_t lead;     // 4: data of the partial first byte
  uint8_t tail;     // 5: data of the partial last byte
  uint8_t fill;     // 6: data of the whole bytes
  bool has_lead;    // 7: the first byte is partial
  bool has_tail;    // 8: the last byte is partial (and not also the first)
  uint8_t how;      // 9: whole bytes 0: written, 1: a latched write each, 2: read and written back
};
static_assert(sizeof(SpanShape) == 10);

// A circle's points in a table of spans: where its walk starts. The layout
// is fixed: the real image's assembly reads it by offset.
struct CircleRowsArgs {
  uint16_t segment;  // 0: the table's segment
  uint16_t entry;    // 2: offset of the first row's (min, max) pair
  uint16_t rows;     // 4: rows walked
  int16_t y;         // 6: the first row's height from the centre
  int16_t x;         // 8: the centre's x
  uint16_t root;     // 10: the first row's root g, at least 1
  int32_t term;      // 12: its v - (g * g - g), 0 to 2g - 1
  uint8_t left;      // 16: the points at x - g, else x + g
  uint8_t unused[3];
};
static_assert(sizeof(CircleRowsArgs) == 20);

// Disc rows: a filled circle's midpoint rows, chosen, cut to the window,
// mapped and written (hw::disc_rows). The layout is fixed: the real image's
// assembly reads it by offset. `view` is the leading part of the driver's
// drawing state, copied as it lies (shapes/pad.cpp checks the layouts agree).
struct DiscView {
  int16_t cur_x, cur_y;
  int16_t win_xmin, win_ymin, win_xmax, win_ymax;  // 4: the ClipWindow
  int16_t org_x, org_y;                             // 12: the ViewOrigin
  uint16_t scale, table_scale;                      // 16: the ScaleDivisor
  uint8_t colour, plane_mask, raster_op, display_open;  // 20
  uint16_t scale_table_seg, table_entries;          // 24: the ScaleTable
};
static_assert(sizeof(DiscView) == 28);
struct DiscRows {
  DiscView view;          // 0
  int16_t x, y, r;        // 28: the centre and radius, world units
  uint8_t bank;           // 34: the bank mapped (kept up to date)
  uint8_t any;            // 35: out: a row was chosen
  int16_t end_x, end_y;   // 36: out: the right end of the last
  uint8_t work[42];       // 40: the routine's own words while it runs
};
static_assert(sizeof(DiscRows) == 82);

// An arc's table rows painted at a divisor above 1 under OR (hw::arc_rows).
// The layout is fixed: the real image's assembly reads it by offset. `view`
// is the leading part of the driver's drawing state, copied as it lies.
struct ArcRowsArgs {
  DiscView view;      // 0
  uint16_t segment;   // 28: the table's segment
  int16_t low, high;  // 30, 32: the table's rows reached, low <= high
  uint8_t bank;       // 34: the bank mapped
  uint8_t any;        // 35: a row among them is drawn
};
static_assert(sizeof(ArcRowsArgs) == 36);
// The offsets platform/realmode/arc_rows.S reads.
static_assert(
    __builtin_offsetof(DiscView, win_xmin) == 4 && __builtin_offsetof(DiscView, win_xmax) == 8 &&
    __builtin_offsetof(DiscView, org_x) == 12 && __builtin_offsetof(DiscView, org_y) == 14 &&
    __builtin_offsetof(DiscView, scale) == 16 && __builtin_offsetof(DiscView, table_scale) == 18 &&
    __builtin_offsetof(DiscView, plane_mask) == 21 &&
    __builtin_offsetof(DiscView, raster_op) == 22 &&
    __builtin_offsetof(DiscView, scale_table_seg) == 24 &&
    __builtin_offsetof(ArcRowsArgs, segment) == 28 && __builtin_offsetof(ArcRowsArgs, low) == 30 &&
    __builtin_offsetof(ArcRowsArgs, high) == 32 && __builtin_offsetof(ArcRowsArgs, bank) == 34 &&
    __builtin_offsetof(ArcRowsArgs, any) == 35);

// Stroke walks: the pen of one boxed string, its characters and how it
// writes, which the walk keeps (in the real image, in the assembly's own
// data, read by its layout there; platform/realmode/hw_impl.hpp checks it).
struct StrokePen {
  const uint16_t* words;  // the font's movements, by index: dx * 2 + draws, dy << 8
  const uint8_t* bank;    // where the driver keeps the bank it has mapped
  const uint8_t* index;   // the font's index: code c's list lies at index + 8c + index[c - 10]
  FarPtr chars;           // the characters
  int16_t x, y;           // the pen's start, in units from the window's corner
  uint16_t segment;       // the scale table's segment; 0: no table, a unit is a pixel
  uint16_t entries;       // the entries the table holds (at least 1)
  int16_t org_x, org_y;   // the origin, added to each point's pixel
  uint8_t shift;          // movements are shifted left by this (0 to 3)
  uint8_t planes;         // the colour: the map mask and the function select value
  uint8_t function;       // (OR, XOR or AND), loaded before the first stroke drawn
  uint8_t count;          // the characters (at most 127)
};

// The VESA window (or windows) of mode 0x104, as the BIOS described it; all
// zero on the ATI path. The layout is fixed: the real image's assembly
// writes it by offset.
struct VesaWindows {
  FarPtr function{0, 0};     // 0: the BIOS's window function; 0:0 when it has none (then 4F05h)
  uint8_t step = 0;          // 4: window positions a 64 KB bank spans: 64 / granularity in KB
  uint8_t read_window = 0;   // 5: 0 window A, 1 window B
  uint8_t write_window = 0;  // 6
  uint8_t unused = 0;        // 7
};
static_assert(sizeof(VesaWindows) == 8);

// Band rows: a 45-degree band as runs on the screen's diagonals, painted a
// span a row (hw::band_rows). Position k's run holds rows top[k] to
// bottom[k], counted from a row of the band's own; on screen row `row` it lies
// at column rowcol + k (rowcol - k when `mirror`), rowcol moving by `step` a
// row. From k0 to k1 the runs' tops and bottoms fall (or stay) from position
// to position, so a row crosses the runs of positions a to b; a run at
// k0 - 1 (lo_edge) or k1 + 1 (hi_edge) lies within its neighbour's rows and
// widens the rows it holds. The layout is fixed: the real image's assembly
// reads it by offset.
struct BandRows {
  uint8_t top[32];     // 0
  uint8_t bottom[32];  // 32
  int16_t row;         // 64: the caller's: the next screen row
  uint16_t rel;        // 66: that row as the runs count it (0 to 255), kept up to date
  int16_t rowcol;      // 68: position 0's column on that row, kept up to date
  int16_t step;        // 70: 1 or -1
  uint16_t mirror;     // 72: 0, or 1: columns fall with the position
  int16_t a, b;        // 74: the positions a and b of the last row (b may be a - 1)
  int16_t k0, k1;      // 78: the stretch
  uint16_t offset;     // 82: window offset of `row`, kept up to date
  uint16_t lo_edge;    // 84: 1: a run at k0 - 1
  uint16_t hi_edge;    // 86: 1: a run at k1 + 1
  int16_t last;        // 88: the last screen row (the caller's; the seam does not read it)
};
static_assert(sizeof(BandRows) == 90);

// Band gathering: the lines of a 45-degree band, the centre line moved by i
// (sx, sy) for i = -off to off with the lines between neighbours (start x and
// end y from i + 1, the rest from i), mapped through the ScaleTable and their
// pixels, walks within one step of 45 degrees, joined as runs on the screen's
// diagonals (hw::band_gather). The layout is fixed: the real image's assembly
// reads it by offset.
struct BandGather {
  BandRows rows;          // 0: `step` the caller's; the runs, top > bottom: none
  uint16_t index[4];      // 90: the ends of the line at -off as ScaleTable indexes (x1, y1, x2, y2)
  int16_t sx, sy;         // 98: how the x and y indexes move from i to i + 1 (1 or -1)
  uint16_t lines;         // 102: 2 off + 1
  uint16_t centre;        // 104: off + 1: the lines left, counting the centre line
  uint16_t segment;       // 106: the ScaleTable's
  uint16_t last_entry;    // 108: its last entry
  int16_t org_x, org_y;   // 110: added to each mapped end
  int16_t base, origin;   // 114: out: the diagonal (x - step y) of run 0, the row runs count from
  int16_t cur[4], prev[4];  // 118: the seam's own
  uint8_t bank;           // 134: the bank the last line's drawing leaves (the seam's own)
  uint8_t failed;         // 135: the seam's own
  uint8_t centre_bank;    // 136: out: the bank the centre line's drawing leaves
  uint8_t unused;
};
static_assert(sizeof(BandGather) == 138);

}  // namespace hw

#include "hw_impl.hpp"

// Every implementation provides, in namespace hw:
//   uint8_t  port_in(uint16_t port);
//   void     port_out(uint16_t port, uint8_t value);
//   void     port_out_pair(uint16_t port, uint8_t index, uint8_t data);  // one 16-bit OUT
//   uint8_t  window_read(uint16_t offset);
//   void     window_write(uint16_t offset, uint8_t value);
//   void     window_read_then_write(uint16_t offset, uint8_t value);  // the read's value unused
//   void     window_fill(uint16_t offset, uint16_t count, uint8_t value);  // writes only
//   void     window_write_back(uint16_t offset, uint16_t count);  // each byte read, then written with it
//   void     window_to_buffer(uint16_t offset, uint16_t count, uint8_t* buffer);  // reads, in order
//   void     buffer_to_window(const uint8_t* buffer, uint16_t offset, uint16_t count);  // writes
//   uint8_t  far_read8(FarPtr p);   void far_write8(FarPtr p, uint8_t v);
//   uint16_t far_read16(FarPtr p);  void far_write16(FarPtr p, uint16_t v);
//   void     far_fill_pairs(FarPtr p, uint16_t pairs, uint16_t first, uint16_t second);
//                                    // the two words alternately, within the segment
//   DosResult dos_allocate(uint16_t paragraphs);            // 48h
//   uint16_t  dos_free(uint16_t segment);                   // 49h, returns error or 0
//   DosResult dos_resize(uint16_t segment, uint16_t paras); // 4Ah
//   void      dos_print(const char* dollar_terminated);     // 09h, string in the driver's segment
//   VideoMode bios_get_mode();                              // 10h/0Fh
//   void      bios_set_mode(uint8_t mode);                  // 10h/00h
//   void      bios_select_page(uint8_t page);               // 10h/05h
//   void      bios_set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 10h/02h
//   uint16_t  rom_read16(uint16_t offset);                  // word at C000:offset
//   uint8_t   rom_read8(uint16_t offset);                   // byte at C000:offset
//   uint16_t  bios_vbe(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, FarPtr es_di);
//                                       // 10h/4Fxxh, a VESA function; returns AX (004Fh: done)
//   void      vbe_window_call(const FarPtr& function, uint16_t bx, uint16_t dx);
//                                       // far call to the VESA window function (BH 0, BL window,
//                                       // DX position; AX and DX changed)
//   template <uint8_t kWords, uint8_t kIndex> uint16_t call_word();  // the host call's
//   ... call_sword(), call_byte()   // argument kIndex in push order of a call of kWords words
//   ... FarPtr call_far()           // arguments kIndex (segment) and kIndex + 1 (offset)
//   uint16_t  code_segment();      // the paragraph the image was loaded at
//   uint16_t  image_paragraphs();  // the load image's size, data and stack included
// Bitmap text:
//   void     window_carry_cell(uint16_t offset, const uint8_t* bits, uint8_t shift, uint8_t* carry);
//                                    // 8 rows up, each bits[i] >> shift ORed with carry[i]

//   -- an x-major edge's runs recorded in a table of (min, max) word pairs:
//   void      far_x_runs(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
//                        int16_t straight, int16_t turn, int16_t entry_step);
//   -- a y-major edge's points recorded in the same table, a pair a row down:
//   void      far_y_points(uint16_t segment, uint16_t entry, int16_t x, uint16_t steps, int16_t term,
//                          int16_t straight, int16_t turn, int16_t step);
// Span rows:
//   uint16_t span_rows(uint16_t row, uint16_t rows, const SpanShape& shape);  // `rows` rows from
//                                    // the row at `row` down, 128 bytes apart, each its partial
//                                    // first byte (a latched write), whole bytes, partial last
//                                    // byte; returns the offset of the row after the last
//   void     column_run(int16_t x, int16_t y1, int16_t y2, uint8_t mask, uint8_t bank);  // a
//                                    // latched write of `mask` in x's byte of rows y1 to y2
//                                    // (on the screen); `bank` the one mapped; maps row y1's
//                                    // if it is another, and bank 1 from row 512 on, by calling
//                                    // vgw_program_bank (see the line walks)
// Bitmap rows:
//   void     bitmap_rows(uint16_t offset, FarPtr from, uint16_t stride, uint16_t rows,
//                        uint16_t bytes, uint8_t shift, bool map_bank_1);  // `rows` rows of
//                                    // `bytes` source bytes (both at least 1), latched writes
//                                    // from `offset` on shifted right by `shift` (0 to 7; with
//                                    // a last byte more when not 0), 128 bytes a row; where the
//                                    // offset wraps and map_bank_1 says so, maps bank 1 by
//                                    // calling vgw_program_bank (see the line walks)
// Window reads into far memory:
//   uint16_t window_to_far_inverted(uint16_t offset, FarPtr to, uint16_t count);  // reads `count`
//                                    // window bytes in order and writes their complements from
//                                    // `to` on (its offset wrapping); returns the next offset
// Line walks:
//   void     line_draw(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool dashed, uint8_t bank);
//                                    // a segment, both ends on the screen, walked as Bresenham's
//                                    // line; `bank` is the one mapped. It maps the banks it draws
//                                    // in (the first afresh, but for a solid 45-degree segment
//                                    // whose first bank is `bank`) by calling the driver's
//   extern "C" void vgw_program_bank(uint8_t bank);
//   -- a span table's rows painted:
//   uint16_t  window_table_rows(uint16_t segment, uint16_t entry, uint16_t count, uint16_t offset,
//                               int16_t shift, uint8_t op, uint8_t ready);  // rows passed
//   -- a 45-degree band's lines gathered as runs:
//   uint8_t   band_gather(BandGather& g);  // 1 when every line's pixels joined the runs (a run
//                                    // a diagonal, within 32 diagonals from base and 256 rows
//                                    // from origin) and the centre line lies on the screen
//   -- a 45-degree band's rows painted:
//   uint16_t  band_rows(BandRows& g, uint16_t count, uint8_t ready);  // `count` rows from g.row
//                                    // (one bank, all on the screen), each row's a and b found
//                                    // (a: the first position from a down whose top is on or
//                                    // above it; b: the last from b down, not below a, whose
//                                    // bottom is on or below it), widened by an edge run that
//                                    // holds the row, and its span written as a
//                                    // filled shape's row is under OR; with `ready` 0 it stops
//                                    // before the first row it would write; returns rows passed
//   -- a circle's points taken into a table of spans, a row at a time:
//   void      far_circle_rows(const CircleRowsArgs& args);  // each row's point x + g (x - g
//                                    // when left) widens its pair; between rows, y the height
//                                    // of the row left, the term falls by 2y + 1, then g steps
//                                    // down (the term gaining the new 2g) while the term is
//                                    // below 0 and g above 1, and up (losing the old 2g) while
//                                    // the term is 2g or more
//   -- an arc's table rows painted at a divisor above 1 under OR:
//   bool      arc_rows(const ArcRowsArgs& args);  // false, with nothing done, unless the
//                                    // divisor n is above 1, the ScaleTable built for it, the
//                                    // function OR, the window's columns fewer than 32768 - n
//                                    // and mapped onto the screen from org_x >= 0, and the
//                                    // rows low to high mapped onto screen rows 0 to 767: then
//                                    // every offset lies where entry i holds i / n. If `any`,
//                                    // the colour is loaded (map mask, then function select)
//                                    // and each row whose pair meets the window's columns is
//                                    // cut to them; on one screen row, a row that overlaps or
//                                    // touches the span held joins it, else the span held is
//                                    // written and this one held. At the end of each screen
//                                    // row and of the walk the span held is written: its ends'
//                                    // offsets from xmin mapped and moved by org_x, its bank
//                                    // mapped by vgw_program_bank unless it is, the partial
//                                    // first and last bytes latched, the whole bytes 0xFF.

// Disc rows:
//   void     disc_rows(DiscRows& d);  // the rows of the filled circle of radius r about
//                                    // (x, y), as the midpoint walk gives them: at each step
//                                    // the rows u below and above the centre from x - v to
//                                    // x + v, and where v is about to step the rows v away
//                                    // from x - u to x + u. At divisors above 1 a row is
//                                    // drawn only where its offset from the window's top
//                                    // (plus 1 above the centre) is a multiple of the
//                                    // divisor, the centre row once and, above it, the
//                                    // window's last row. Each is drawn as a filled shape's
//                                    // row: cut to the window, mapped, dropped unless on the
//                                    // screen, skipped under OR when it repeats the last; the
//                                    // colour loaded before the first, banks mapped by
//                                    // vgw_program_bank (see the line walks). `any`, `end_x`
//                                    // and `end_y` say where the last row chosen ends.

// Stroke walks:
//   StrokePen& stroke_pen();          // the walk's pen: every field set before each walk
//   void      stroke_walk();          // the stroke lists of pen.count characters
//                                    // (bit 7 cleared) from pen.chars, each from where the last
//                                    // left the pen: movement indexes into pen.words up to a 0.
//                                    // Every place the pen takes is in the window. Without a
//                                    // table its pixel is its place plus the origin (every end
//                                    // on the screen); with one each end is mapped through the
//                                    // table and the stroke drawn between the pixels, one pixel
//                                    // where they are one, nothing where one is off the screen.
//                                    // A row is written left to right as span_rows writes one
//                                    // under the pen's function (whole bytes without a read
//                                    // under OR and AND, complemented under AND), a column or a
//                                    // 45-degree stroke from the top down as line_draw walks
//                                    // it, each mapping its top row's bank unless *pen.bank is
//                                    // it and bank 1 where it crosses from row 511 to 512; any
//                                    // other is line_draw's. The colour (map mask, then
//                                    // function select) is loaded before the first stroke
//                                    // drawn, and before a mapped pen's first of one pixel, on
//                                    // the screen or not.
// Turned bitmaps:
//   bool     turned_copy(FarPtr& bitmap, const FarPtr* areas, uint16_t rows, uint16_t bytes,
//                        uint16_t last_column, uint16_t last_row, uint8_t orientation);
//                                    // the copy of the stored bitmap (last_column + 1 wide,
//                                    // last_row + 1 high) in `orientation` 1 to 7, drawn
//                                    // rows x bytes: refused (false, nothing written) above 7,
//                                    // with areas[0].segment 0, a shape that is not the
//                                    // orientation's or a copy larger than an area (0x2000
//                                    // bytes); else built in areas[0] (the flipped copy of
//                                    // 4 to 7 first in areas[1]) and `bitmap` pointed at it
// The VESA mode:
//   bool     vesa_mode_set(uint16_t scratch, VesaWindows& out);  // asks the VESA BIOS for
//                                    // its blocks in the ScratchBuffer at scratch:0 and
//                                    // scratch:0x200 and sets mode 0x104, keeping video memory,
//                                    // when they show it as the driver draws it; true and `out`
//                                    // filled then, else `out` unwritten
// DOS memory blocks:
//   uint16_t allocate_high(uint16_t n, uint16_t& error);  // a block of n paragraphs at the
//                                    // top of the largest free area (a filler below it taken
//                                    // and freed): its segment, or 0 with DOS's error (8 when
//                                    // DOS grants the 0xFF00-paragraph probe, freed at once)
// The ScaleTable's fill:
//   void     far_word_runs(uint16_t segment, uint16_t count, uint16_t run);  // from segment:0
//                                    // on, `run` copies of each word 0 to count - 1 (both at
//                                    // least 1, count * run at most 32,768)
// A row's span:
//   void     span_shape(SpanShape& out, int16_t left, int16_t right, uint8_t function);
//                                    // the bytes of the span from column left to right
//                                    // (left <= right) under the function select value
//                                    // `function` (raster/adapter.hpp: span_shape)
// A run of dots:
//   void     keep_on_screen(int16_t& start, uint16_t& count, uint16_t step, uint16_t limit);
//                                    // of the dots start + i x step (0 <= i < count, step >= 1)
//                                    // keeps the run on 0 to limit - 1: start moves to its first
//                                    // dot, count is cut (unsigned 16-bit arithmetic)
