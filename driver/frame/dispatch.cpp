// Slot dispatch: each table slot's argument words are unpacked here and handed
// to the C++ function of its operation.
#include "frame/dispatch.hpp"

#include "areas/blit.hpp"
#include "areas/grid_dots.hpp"
#include "areas/read_back.hpp"
#include "areas/rectangles.hpp"
#include "coords/lines.hpp"
#include "coords/scale.hpp"
#include "cursor/cursor.hpp"
#include "cursor/region_save.hpp"
#include "frame/args.hpp"
#include "frame/driver_entry.hpp"
#include "frame/lifecycle.hpp"
#include "shapes/bold_line.hpp"
#include "shapes/pad.hpp"
#include "shapes/wide_arc.hpp"
#include "shapes/wide_line.hpp"
#include "state/int16.hpp"
#include "state/state_ops.hpp"
#include "text/bitmap_text.hpp"
#include "text/stroke_text.hpp"

using vgw::Args;

extern "C" constinit const uint8_t vgw_slot_words[vgw::kSlotCount + 1] = {
    5, 0, 5, 0, 0, 0, 4, 0, 1, 0,  // 0-9
    1, 4, 2, 3, 2, 0, 0, 8, 3, 4,  // 10-19
    2, 5, 5, 4, 2, 1, 3, 3, 4, 2,  // 20-29
    2, 2, 9, 5, 5, 6, 6, 4, 4, 5,  // 30-39
    5, 6, 4, 4, 4, 4, 0, 0, 0, 4,  // 40-49
    0, 4,                          // 50-51
    2,                             // driver_entry
};

namespace {

// Each slot is dispatched by the shape of its argument list: one handler per
// shape reads the words and calls the operation. Operations that share a
// shape (no arguments, two or four coordinates, one word) are called through
// a small table of that shape, at the slot's place in kSlotIndex.
using VoidOp = void (*)();
using PairOp = void (*)(int16_t, int16_t);
using QuadOp = void (*)(int16_t, int16_t, int16_t, int16_t);
using WordOp = void (*)(uint16_t);

constinit const VoidOp kVoidOps[] = {
    vgw::close_display, vgw::free_buffers,  vgw::show_banner,
    vgw::save_state,    vgw::restore_state, vgw::highlight_mode,
    vgw::normal_mode,   vgw::xor_mode,      vgw::restore_region,
};
constinit const PairOp kPairOps[] = {vgw::set_origin, vgw::bold_line_rel, vgw::dashed_line_rel,
                                     vgw::line_rel,   vgw::move_to,       vgw::move_rel};
constinit const QuadOp kQuadOps[] = {vgw::set_window,  vgw::bold_line,  vgw::dashed_line,
                                     vgw::line,        vgw::clear_rect, vgw::fill_rect,
                                     vgw::invert_rect, vgw::save_region};
constinit const WordOp kWordOps[] = {vgw::set_colour, vgw::set_scale, vgw::grid_dots};

// clang-format off
constinit const uint8_t kSlotIndex[vgw::kSlotCount + 1] = {
    0, 0, 0, 1, 0, 2, 0, 0, 0, 0,                                             // 0-9
    1, 0, 0, 0, 0, 3, 4, 0, 0, 1,                                             // 10-19
    1, 0, 0, 2, 2, 2, 0, 0, 3, 3,                                             // 20-29
    4, 5, 0, 0, 0, 0, 0, 0, 0, 0,                                             // 30-39
    0, 0, 0, 4, 5, 6, 5, 6, 7, 7,                                             // 40-49
    8, 0, 0,                                                                  // 50-52
};
// clang-format on

uint32_t on_void(uint32_t slot) {
  kVoidOps[kSlotIndex[slot]]();
  return 0;
}

uint32_t on_pair(uint32_t slot) {
  const Args<2> a;
  kPairOps[kSlotIndex[slot]](a.sword<0>(), a.sword<1>());
  return 0;
}

uint32_t on_quad(uint32_t slot) {
  const Args<4> a;
  kQuadOps[kSlotIndex[slot]](a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>());
  return 0;
}

uint32_t on_word(uint32_t slot) {
  kWordOps[kSlotIndex[slot]](Args<1>().word<0>());
  return 0;
}

uint32_t on_scratch(uint32_t) {
  const hw::FarPtr p = vgw::get_scratch_buffer();
  return vgw::dx_ax(p.segment, p.offset);
}

uint32_t on_colour(uint32_t) {
  return vgw::get_colour();
}

uint32_t on_scale(uint32_t) {
  return vgw::get_scale();
}

uint32_t on_buffers(uint32_t slot) {
  const Args<5> a;
  return (slot == 0 ? vgw::open_display : vgw::alloc_buffers)(a.far<0>(), a.word<2>(), a.far<3>());
}

uint32_t on_extents(uint32_t) {
  const Args<4> a;
  vgw::get_extents(a.far<0>(), a.far<2>());
  return 0;
}

uint32_t on_place_cursor(uint32_t) {
  const Args<3> a;
  vgw::place_cursor(a.byte<0>(), a.sword<1>(), a.sword<2>());
  return 0;
}

uint32_t on_cursor_style(uint32_t) {
  const Args<2> a;
  vgw::set_cursor_style(a.byte<0>(), a.sword<1>());
  return 0;
}

uint32_t on_wide_arc(uint32_t) {
  const Args<8> a;
  vgw::wide_arc(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.sword<5>(),
                a.sword<6>(), a.sword<7>());
  return 0;
}

uint32_t on_pad(uint32_t slot) {
  const Args<5> a;
  (slot == 21 ? vgw::pad : vgw::pad_rel)(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(),
                                         a.byte<4>());
  return 0;
}

uint32_t on_grid_offset(uint32_t) {
  const Args<3> a;
  vgw::grid_dots_offset(a.word<0>(), a.sword<1>(), a.sword<2>());
  return 0;
}

uint32_t on_points(uint32_t) {
  const Args<3> a;
  vgw::plot_points(a.sword<0>(), a.far<1>());
  return 0;
}

uint32_t on_blit(uint32_t) {
  const Args<9> a;
  vgw::blit_bitmap(a.far<0>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.sword<5>(), a.word<6>(),
                   a.word<7>(), a.byte<8>());
  return 0;
}

uint32_t on_text_cstr(uint32_t slot) {
  const Args<5> a;  // text_cstr (33), text_cstr_rel (34)
  vgw::text_cstr_entry(slot == 34, a.sword<0>(), a.far<1>(), a.sword<3>(), a.sword<4>());
  return 0;
}

uint32_t on_stroke_text_cstr(uint32_t slot) {
  const Args<6> a;  // stroke_text_cstr (35), stroke_text_cstr_rel (36)
  vgw::stroke_text_cstr_entry(slot == 36, a.sword<0>(), a.far<1>(), a.sword<3>(), a.sword<4>(),
                              a.sword<5>());
  return 0;
}

uint32_t on_text(uint32_t slot) {
  const Args<4> a;  // text (37), text_rel (38)
  vgw::text_entry(slot == 38, a.far<0>(), a.sword<2>(), a.sword<3>());
  return 0;
}

uint32_t on_stroke_text(uint32_t slot) {
  const Args<5> a;  // stroke_text (39), stroke_text_rel (40)
  vgw::stroke_text_entry(slot == 40, a.far<0>(), a.sword<2>(), a.sword<3>(), a.sword<4>());
  return 0;
}

uint32_t on_wide_line(uint32_t) {
  const Args<6> a;
  vgw::wide_line(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.byte<5>());
  return 0;
}

uint32_t on_wide_line_rel(uint32_t) {
  const Args<4> a;
  vgw::wide_line_rel(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.byte<3>());
  return 0;
}

uint32_t on_read_rows(uint32_t) {
  const Args<4> a;
  vgw::read_rows(a.word<0>(), a.word<1>(), a.far<2>());
  return 0;
}

uint32_t on_nothing(uint32_t) {
  return 0;
}  // no_operation: the far entry removes its words

uint32_t on_entry(uint32_t) {
  return vgw::driver_entry(Args<2>().far<0>());
}

using Handler = uint32_t (*)(uint32_t slot);

// The handler of each slot, driver_entry (kEntrySlot) last.
// clang-format off
#define VGW_SLOT_HANDLERS(X) \
  X(on_buffers) X(on_void) X(on_buffers) X(on_void)  /* 0-3 */ \
  X(on_scratch) X(on_void) X(on_extents) X(on_colour)  /* 4-7 */ \
  X(on_word) X(on_scale) X(on_word) X(on_quad)  /* 8-11 */ \
  X(on_pair) X(on_place_cursor) X(on_cursor_style) X(on_void)  /* 12-15 */ \
  X(on_void) X(on_wide_arc) X(on_nothing) X(on_quad)  /* 16-19 */ \
  X(on_pair) X(on_pad) X(on_pad) X(on_quad)  /* 20-23 */ \
  X(on_pair) X(on_word) X(on_grid_offset) X(on_points)  /* 24-27 */ \
  X(on_quad) X(on_pair) X(on_pair) X(on_pair)  /* 28-31 */ \
  X(on_blit) X(on_text_cstr) X(on_text_cstr) X(on_stroke_text_cstr)  /* 32-35 */ \
  X(on_stroke_text_cstr) X(on_text) X(on_text) X(on_stroke_text)  /* 36-39 */ \
  X(on_stroke_text) X(on_wide_line) X(on_wide_line_rel) X(on_quad)  /* 40-43 */ \
  X(on_quad) X(on_quad) X(on_void) X(on_void)  /* 44-47 */ \
  X(on_void) X(on_quad) X(on_void) X(on_read_rows)  /* 48-51 */ \
  X(on_entry)  /* 52: driver_entry */
// clang-format on

}  // namespace

#ifdef VGW_NEAR_CODE_WORDS
// The real image's code addresses are 16-bit offsets: the far entry calls the
// slot's handler through a table of one word a slot, which the assembler
// lays down here, a word for each handler in slot order.
#define VGW_HANDLER_WORD(h) \
  asm volatile(".pushsection .rodata.vgw_slot_handlers, \"a\"\n\t.word %c0\n\t.popsection" ::"i"(h));
[[gnu::used]] static void slot_handler_words() {
  asm volatile(".pushsection .rodata.vgw_slot_handlers, \"a\"\n\t.globl vgw_slot_handlers\n"
               "vgw_slot_handlers:\n\t.popsection");
  VGW_SLOT_HANDLERS(VGW_HANDLER_WORD)
}
#undef VGW_HANDLER_WORD
#else
// The handler of each slot; the native backend calls it with the slot.
#define VGW_HANDLER_ENTRY(h) h,
extern "C" constinit const Handler vgw_slot_handlers[vgw::kSlotCount + 1] = {
    VGW_SLOT_HANDLERS(VGW_HANDLER_ENTRY)};
#undef VGW_HANDLER_ENTRY

// The native backend's way in: the same handler.
extern "C" uint32_t vgw_dispatch(uint32_t slot) {
  return vgw_slot_handlers[slot](slot);
}
#endif
