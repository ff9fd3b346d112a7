// The one drawing state the driver keeps for its host, and its one-level copy.
#pragma once

#include <stdint.h>

#include "platform/hw.hpp"

namespace vgw {

inline constexpr int16_t screen_max_x = 1023;
inline constexpr int16_t screen_max_y = 767;
inline constexpr uint16_t table_unit = 1024;
inline constexpr uint16_t colour_count = 16;
inline constexpr uint16_t kNoTableScale = 0xFFFF;
inline constexpr uint8_t kRasterOr = 0x10;
inline constexpr uint8_t kRasterXor = 0x18;
inline constexpr uint16_t kScratch2Offset = 0x2000;

struct DrawState {
  int16_t cur_x = 0, cur_y = 0;  // CurrentPoint, world units
  int16_t win_xmin = 0, win_ymin = 0, win_xmax = 0, win_ymax = 0;  // ClipWindow, inclusive
  int16_t org_x = 0, org_y = 0;  // ViewOrigin, screen pixels
  uint16_t scale = 1;            // ScaleDivisor
  uint16_t table_scale = kNoTableScale;  // divisor the ScaleTable was last built for
  uint8_t colour = 15;
  uint8_t plane_mask = 0xFF;
  uint8_t raster_op = kRasterOr;
  uint8_t display_open = 0;  // 0xFF while open
  uint16_t scale_table_seg = 0;
  uint16_t table_entries = 0;  // entries the ScaleTable's block holds (at most 32768)
  hw::FarPtr scratch{0, 0};
  hw::FarPtr scratch2{kScratch2Offset, 0};
  uint8_t saved_video_mode = 2, saved_video_page = 0;
  int16_t cursor_x = 0, cursor_y = 0;
  uint8_t cursor_visible = 0, cursor_style = 0;
  int16_t cursor_size = 10;
  uint8_t region_saved = 0;
  uint8_t alternate_glyph = 0;
};

struct SavedState {
  uint8_t saved_colour = 15;
  uint8_t unused = 0;  // keeps the words aligned with no hidden padding
  uint16_t saved_scale = 1;
  int16_t saved_x = 0, saved_y = 0;
  int16_t saved_xmin = 0, saved_ymin = 0, saved_xmax = 0, saved_ymax = 0;
  int16_t saved_org_x = 0, saved_org_y = 0;
};

}  // namespace vgw
