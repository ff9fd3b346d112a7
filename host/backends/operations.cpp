/*
 * The table of driver operations and the lookups over it. A caller turns a name or a slot number
 * into an Operation, uses its word count to check the arguments, and after the call passes the
 * same Operation with the returned registers to result_value. The table is constant, so lookups
 * share no changing state and need no order.
 */
#include "host/backends/operations.hpp"

#include <stdexcept>

namespace host {

namespace {
constexpr ResultKind N = ResultKind::none;
constexpr ResultKind B = ResultKind::byte;
constexpr ResultKind W = ResultKind::word;
constexpr ResultKind F = ResultKind::far_pointer;
}  // namespace

// Each row stands at the index equal to its slot, which operation_at relies on, so a row can't be
// moved or inserted without renumbering. The second number counts 16-bit argument words, not
// arguments: a far pointer takes two.
const std::array<Operation, 52> kOperations = {{
    {"open_display", 0, 5, W},       {"close_display", 1, 0, N},
    {"alloc_buffers", 2, 5, W},      {"free_buffers", 3, 0, N},
    {"get_scratch_buffer", 4, 0, F}, {"show_banner", 5, 0, N},
    {"get_extents", 6, 4, N},        {"get_colour", 7, 0, B},
    {"set_colour", 8, 1, N},         {"get_scale", 9, 0, W},
    {"set_scale", 10, 1, N},         {"set_window", 11, 4, N},
    {"set_origin", 12, 2, N},        {"place_cursor", 13, 3, N},
    {"set_cursor_style", 14, 2, N},  {"save_state", 15, 0, N},
    {"restore_state", 16, 0, N},     {"wide_arc", 17, 8, N},
    {"no_operation", 18, 3, N},      {"bold_line", 19, 4, N},
    {"bold_line_rel", 20, 2, N},     {"pad", 21, 5, N},
    {"pad_rel", 22, 5, N},           {"dashed_line", 23, 4, N},
    {"dashed_line_rel", 24, 2, N},   {"grid_dots", 25, 1, N},
    {"grid_dots_offset", 26, 3, N},  {"plot_points", 27, 3, N},
    {"line", 28, 4, N},              {"line_rel", 29, 2, N},
    {"move_to", 30, 2, N},           {"move_rel", 31, 2, N},
    {"blit_bitmap", 32, 9, N},       {"text_cstr", 33, 5, N},
    {"text_cstr_rel", 34, 5, N},     {"stroke_text_cstr", 35, 6, N},
    {"stroke_text_cstr_rel", 36, 6, N}, {"text", 37, 4, N},
    {"text_rel", 38, 4, N},          {"stroke_text", 39, 5, N},
    {"stroke_text_rel", 40, 5, N},   {"wide_line", 41, 6, N},
    {"wide_line_rel", 42, 4, N},     {"clear_rect", 43, 4, N},
    {"fill_rect", 44, 4, N},         {"invert_rect", 45, 4, N},
    {"highlight_mode", 46, 0, N},    {"normal_mode", 47, 0, N},
    {"xor_mode", 48, 0, N},          {"save_region", 49, 4, N},
    {"restore_region", 50, 0, N},    {"read_rows", 51, 4, N},
}};

// Compares whole names, case included, row by row; an unknown name gives an empty optional rather
// than an exception.
std::optional<Operation> find_operation(std::string_view name) {
  for (const Operation& op : kOperations) {
    if (op.name == name) return op;
  }
  return std::nullopt;
}

const Operation& operation_at(unsigned slot) {
  if (slot >= kOperations.size()) throw std::out_of_range("no table slot " + std::to_string(slot));
  return kOperations[slot];
}

// With ax 0x1234 and dx 0xB800, a byte result is 0x34, a word 0x1234 and a far pointer 0xB8001234.
uint32_t result_value(const Operation& op, uint16_t ax, uint16_t dx) {
  switch (op.result) {
    case ResultKind::byte:
      return ax & 0xFF;
    case ResultKind::word:
      return ax;
    case ResultKind::far_pointer:
      return (static_cast<uint32_t>(dx) << 16) | ax;
    case ResultKind::none:
      break;
  }
  return 0;
}

}  // namespace host
