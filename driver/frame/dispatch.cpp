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
#include "state/int16.hpp"
#include "frame/lifecycle.hpp"
#include "state/state_ops.hpp"
#include "shapes/bold_line.hpp"
#include "shapes/pad.hpp"
#include "shapes/wide_arc.hpp"
#include "shapes/wide_line.hpp"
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

uint32_t far_result(hw::FarPtr p) { return vgw::dx_ax(p.segment, p.offset); }

}  // namespace

constinit uint16_t vgw_arg_words[vgw::kMaxArgWords] = {};

extern "C" uint32_t vgw_dispatch(uint32_t slot) {
  const Args a;
  switch (slot) {
    case 0:
      return vgw::open_display(a.far(0), a.word(2), a.far(3));
    case 1:
      vgw::close_display();
      return 0;
    case 2:
      return vgw::alloc_buffers(a.far(0), a.word(2), a.far(3));
    case 3:
      vgw::free_buffers();
      return 0;
    case 4:
      return far_result(vgw::get_scratch_buffer());
    case 5:
      vgw::show_banner();
      return 0;
    case 6:
      vgw::get_extents(a.far(0), a.far(2));
      return 0;
    case 7:
      return vgw::get_colour();
    case 8:
      vgw::set_colour(a.word(0));
      return 0;
    case 9:
      return vgw::get_scale();
    case 10:
      vgw::set_scale(a.word(0));
      return 0;
    case 11:
      vgw::set_window(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 12:
      vgw::set_origin(a.sword(0), a.sword(1));
      return 0;
    case 13:
      vgw::place_cursor(a.byte(0), a.sword(1), a.sword(2));
      return 0;
    case 14:
      vgw::set_cursor_style(a.byte(0), a.sword(1));
      return 0;
    case 15:
      vgw::save_state();
      return 0;
    case 16:
      vgw::restore_state();
      return 0;
    case 17:
      vgw::wide_arc(a.sword(0), a.sword(1), a.sword(2), a.sword(3), a.sword(4), a.sword(5), a.sword(6),
                    a.sword(7));
      return 0;
    case 19:
      vgw::bold_line(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 20:
      vgw::bold_line_rel(a.sword(0), a.sword(1));
      return 0;
    case 21:
      vgw::pad(a.sword(0), a.sword(1), a.sword(2), a.sword(3), a.byte(4));
      return 0;
    case 22:
      vgw::pad_rel(a.sword(0), a.sword(1), a.sword(2), a.sword(3), a.byte(4));
      return 0;
    case 23:
      vgw::dashed_line(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 24:
      vgw::dashed_line_rel(a.sword(0), a.sword(1));
      return 0;
    case 25:
      vgw::grid_dots(a.word(0));
      return 0;
    case 26:
      vgw::grid_dots_offset(a.word(0), a.sword(1), a.sword(2));
      return 0;
    case 27:
      vgw::plot_points(a.sword(0), a.far(1));
      return 0;
    case 28:
      vgw::line(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 29:
      vgw::line_rel(a.sword(0), a.sword(1));
      return 0;
    case 30:
      vgw::move_to(a.sword(0), a.sword(1));
      return 0;
    case 31:
      vgw::move_rel(a.sword(0), a.sword(1));
      return 0;
    case 32:
      vgw::blit_bitmap(a.far(0), a.sword(2), a.sword(3), a.sword(4), a.sword(5), a.word(6),
                       a.word(7), a.byte(8));
      return 0;
    case 33:  // text_cstr
    case 34:  // text_cstr_rel
      vgw::text_cstr_entry(slot == 34, a.sword(0), a.far(1), a.sword(3), a.sword(4));
      return 0;
    case 35:  // stroke_text_cstr
    case 36:  // stroke_text_cstr_rel
      vgw::stroke_text_cstr_entry(slot == 36, a.sword(0), a.far(1), a.sword(3), a.sword(4),
                                  a.sword(5));
      return 0;
    case 37:  // text
    case 38:  // text_rel
      vgw::text_entry(slot == 38, a.far(0), a.sword(2), a.sword(3));
      return 0;
    case 39:  // stroke_text
    case 40:  // stroke_text_rel
      vgw::stroke_text_entry(slot == 40, a.far(0), a.sword(2), a.sword(3), a.sword(4));
      return 0;
    case 41:
      vgw::wide_line(a.sword(0), a.sword(1), a.sword(2), a.sword(3), a.sword(4), a.byte(5));
      return 0;
    case 42:
      vgw::wide_line_rel(a.sword(0), a.sword(1), a.sword(2), a.byte(3));
      return 0;
    case 43:
      vgw::clear_rect(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 44:
      vgw::fill_rect(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 45:
      vgw::invert_rect(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 46:
      vgw::highlight_mode();
      return 0;
    case 47:
      vgw::normal_mode();
      return 0;
    case 48:
      vgw::xor_mode();
      return 0;
    case 49:
      vgw::save_region(a.sword(0), a.sword(1), a.sword(2), a.sword(3));
      return 0;
    case 50:
      vgw::restore_region();
      return 0;
    case 51:
      vgw::read_rows(a.word(0), a.word(1), a.far(2));
      return 0;
    case vgw::kEntrySlot:
      return vgw::driver_entry(a.far(0));
    default:
      // no_operation (18), and every slot whose operation does nothing yet:
      // the far entry still removes exactly the slot's own words.
      return 0;
  }
}
