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

// Each slot is dispatched by the shape of its argument list. Operations that
// share a shape share one unpacking of the words and are called through a
// small table of that shape; the others have a shape of their own. Each slot
// has its shape, and its place in its shape's table (0 for the others).
enum Shape : uint8_t {
  kVoid,  // no arguments, no result
  kPair,  // (int16, int16)
  kQuad,  // (int16, int16, int16, int16)
  kWord,  // (uint16)
  kScratch,
  kColour,
  kScale,
  kBuffers,  // open_display, alloc_buffers
  kExtents,
  kPlaceCursor,
  kCursorStyle,
  kWideArc,
  kPad,  // pad, pad_rel
  kGridOffset,
  kPoints,
  kBlit,
  kTextCstr,        // text_cstr, text_cstr_rel
  kStrokeTextCstr,  // stroke_text_cstr, stroke_text_cstr_rel
  kText,            // text, text_rel
  kStrokeText,      // stroke_text, stroke_text_rel
  kWideLine,
  kWideLineRel,
  kReadRows,
  kEntry,
  kNothing,  // no_operation: reads nothing, does nothing
};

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
constinit const uint8_t kSlotShape[vgw::kSlotCount + 1] = {
    kBuffers,         kVoid,            kBuffers,         kVoid,              // 0-3
    kScratch,         kVoid,            kExtents,         kColour,            // 4-7
    kWord,            kScale,           kWord,            kQuad,              // 8-11
    kPair,            kPlaceCursor,     kCursorStyle,     kVoid,              // 12-15
    kVoid,            kWideArc,         kNothing,         kQuad,              // 16-19
    kPair,            kPad,             kPad,             kQuad,              // 20-23
    kPair,            kWord,            kGridOffset,      kPoints,            // 24-27
    kQuad,            kPair,            kPair,            kPair,              // 28-31
    kBlit,            kTextCstr,        kTextCstr,        kStrokeTextCstr,    // 32-35
    kStrokeTextCstr,  kText,            kText,            kStrokeText,        // 36-39
    kStrokeText,      kWideLine,        kWideLineRel,     kQuad,              // 40-43
    kQuad,            kQuad,            kVoid,            kVoid,              // 44-47
    kVoid,            kQuad,            kVoid,            kReadRows,          // 48-51
    kEntry,                                                                   // 52
};
constinit const uint8_t kSlotIndex[vgw::kSlotCount + 1] = {
    0, 0, 0, 1, 0, 2, 0, 0, 0, 0,                                             // 0-9
    1, 0, 0, 0, 0, 3, 4, 0, 0, 1,                                             // 10-19
    1, 0, 0, 2, 2, 2, 0, 0, 3, 3,                                             // 20-29
    4, 5, 0, 0, 0, 0, 0, 0, 0, 0,                                             // 30-39
    0, 0, 0, 4, 5, 6, 5, 6, 7, 7,                                             // 40-49
    8, 0, 0,                                                                  // 50-52
};
// clang-format on

}  // namespace

// The far entry and the native backend pass only the slots of the table and
// kEntrySlot.
extern "C" uint32_t vgw_dispatch(uint32_t slot) {
  const uint32_t index = kSlotIndex[slot];
  switch (kSlotShape[slot]) {
    case kVoid:
      kVoidOps[index]();
      return 0;
    case kPair: {
      const Args<2> a;
      kPairOps[index](a.sword<0>(), a.sword<1>());
      return 0;
    }
    case kQuad: {
      const Args<4> a;
      kQuadOps[index](a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>());
      return 0;
    }
    case kWord:
      kWordOps[index](Args<1>().word<0>());
      return 0;
    case kScratch: {
      const hw::FarPtr p = vgw::get_scratch_buffer();
      return vgw::dx_ax(p.segment, p.offset);
    }
    case kColour:
      return vgw::get_colour();
    case kScale:
      return vgw::get_scale();
    case kBuffers: {
      const Args<5> a;
      return (slot == 0 ? vgw::open_display : vgw::alloc_buffers)(a.far<0>(), a.word<2>(), a.far<3>());
    }
    case kExtents: {
      const Args<4> a;
      vgw::get_extents(a.far<0>(), a.far<2>());
      return 0;
    }
    case kPlaceCursor: {
      const Args<3> a;
      vgw::place_cursor(a.byte<0>(), a.sword<1>(), a.sword<2>());
      return 0;
    }
    case kCursorStyle: {
      const Args<2> a;
      vgw::set_cursor_style(a.byte<0>(), a.sword<1>());
      return 0;
    }
    case kWideArc: {
      const Args<8> a;
      vgw::wide_arc(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.sword<5>(),
                    a.sword<6>(), a.sword<7>());
      return 0;
    }
    case kPad: {
      const Args<5> a;
      (slot == 21 ? vgw::pad : vgw::pad_rel)(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(),
                                             a.byte<4>());
      return 0;
    }
    case kGridOffset: {
      const Args<3> a;
      vgw::grid_dots_offset(a.word<0>(), a.sword<1>(), a.sword<2>());
      return 0;
    }
    case kPoints: {
      const Args<3> a;
      vgw::plot_points(a.sword<0>(), a.far<1>());
      return 0;
    }
    case kBlit: {
      const Args<9> a;
      vgw::blit_bitmap(a.far<0>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.sword<5>(), a.word<6>(),
                       a.word<7>(), a.byte<8>());
      return 0;
    }
    case kTextCstr: {
      const Args<5> a;  // text_cstr (33), text_cstr_rel (34)
      vgw::text_cstr_entry(slot == 34, a.sword<0>(), a.far<1>(), a.sword<3>(), a.sword<4>());
      return 0;
    }
    case kStrokeTextCstr: {
      const Args<6> a;  // stroke_text_cstr (35), stroke_text_cstr_rel (36)
      vgw::stroke_text_cstr_entry(slot == 36, a.sword<0>(), a.far<1>(), a.sword<3>(), a.sword<4>(),
                                  a.sword<5>());
      return 0;
    }
    case kText: {
      const Args<4> a;  // text (37), text_rel (38)
      vgw::text_entry(slot == 38, a.far<0>(), a.sword<2>(), a.sword<3>());
      return 0;
    }
    case kStrokeText: {
      const Args<5> a;  // stroke_text (39), stroke_text_rel (40)
      vgw::stroke_text_entry(slot == 40, a.far<0>(), a.sword<2>(), a.sword<3>(), a.sword<4>());
      return 0;
    }
    case kWideLine: {
      const Args<6> a;
      vgw::wide_line(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.sword<3>(), a.sword<4>(), a.byte<5>());
      return 0;
    }
    case kWideLineRel: {
      const Args<4> a;
      vgw::wide_line_rel(a.sword<0>(), a.sword<1>(), a.sword<2>(), a.byte<3>());
      return 0;
    }
    case kReadRows: {
      const Args<4> a;
      vgw::read_rows(a.word<0>(), a.word<1>(), a.far<2>());
      return 0;
    }
    case kEntry:
      return vgw::driver_entry(Args<2>().far<0>());
    case kNothing:  // no_operation (18): the far entry still removes its three words
      return 0;
  }
  __builtin_unreachable();  // every slot has one of the shapes above
}
