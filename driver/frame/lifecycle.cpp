#include "frame/lifecycle.hpp"

#include "state/driver_data.hpp"
#include "state/state_ops.hpp"
#include "raster/adapter.hpp"
#include "raster/frame_mode.hpp"

namespace vgw {

namespace {

constexpr uint16_t kMaxTableEntries = 0x8000;  // what 16-bit offsets reach
constexpr uint16_t kBank1ClearBytes = kRegionSaveArea;  // rows 512-767 and the cursor save area

void set_scratch_segment(uint16_t segment) {
  g_driver.state.scratch.segment = segment;
  g_driver.state.scratch2.segment = segment;
}

// Ensures the ScratchBuffer; reports its segment and the outcome to the host.
bool alloc_scratch(hw::FarPtr scratch_seg, hw::FarPtr status) {
  if (g_driver.state.scratch.segment == 0) {
    uint16_t error = 0;
    const uint16_t segment = allocate_high(kScratchParagraphs, error);
    if (segment == 0) {
      hw::far_write8(status, static_cast<uint8_t>(error));
      return false;
    }
    set_scratch_segment(segment);
  }
  hw::far_write16(scratch_seg, g_driver.state.scratch.segment);
  hw::far_write8(status, 0);
  return true;
}

void free_scratch() {
  if (g_driver.state.scratch.segment == 0) return;
  hw::dos_free(g_driver.state.scratch.segment);
  set_scratch_segment(0);
}

// Writes zero to `count` window offsets from 0 upwards (count 0: all 65,536).
// Under AND with all planes enabled this clears each byte whatever the
// latches hold, so no read is needed.
void zero_window(uint16_t count) {
  uint16_t offset = 0;
  do {
    hw::window_write(offset, 0);
    ++offset;
  } while (offset != count);
}

// The table's block for max_scale: entries / 8 + 1 paragraphs.
uint16_t table_paragraphs(uint16_t max_scale) {
  const uint32_t product = uint32_t{max_scale} * table_unit;
  const uint16_t entries =
      (product == 0 || product > 0xFFFF) ? kMaxTableEntries : static_cast<uint16_t>(product);
  return static_cast<uint16_t>(entries / 8 + 1);
}

// Entries a block of p paragraphs holds within the 64 KB a 16-bit offset reaches.
uint16_t table_capacity(uint16_t paragraphs) {
  return paragraphs >= kMaxTableEntries / 8 ? kMaxTableEntries : static_cast<uint16_t>(paragraphs * 8);
}

bool set_display_mode(hw::FarPtr scratch_seg, hw::FarPtr status) {
  DrawState& s = g_driver.state;
  const hw::VideoMode mode = hw::bios_get_mode();
  s.saved_video_mode = mode.mode;
  s.saved_video_page = mode.page;
  // Without ATI's ROM the VESA BIOS's blocks need the ScratchBuffer before
  // the switch: one refused with the ScaleTable is asked for now.
  if (s.scratch.segment == 0 && !ati_rom()) alloc_scratch(scratch_seg, status);
  // The mode switch leaves the bank register (or window) as the BIOS sets it:
  // whatever bank the driver had mapped is no longer known, even if the
  // ScratchBuffer is refused below and the screen is not cleared.
  set_frame_mode(s.scratch.segment);
  g_driver.adapter.ext_port = hw::rom_read16(kRomExtPortOffset);
  if (!alloc_scratch(scratch_seg, status)) return false;
  preset_and_all_planes();
  invalidate_bank();
  select_bank(1);
  zero_window(kBank1ClearBytes);
  select_bank(0);
  zero_window(0);
  preset_mode0_or();
  hw::far_write8(status, 0);
  return true;
}

void restore_display_mode() {
  const DrawState& s = g_driver.state;
  hw::bios_set_mode(s.saved_video_mode);
  hw::bios_select_page(s.saved_video_page);
  hw::bios_set_cursor(s.saved_video_page, 0, 0);
  free_scratch();
}

}  // namespace

uint16_t alloc_buffers(hw::FarPtr scratch_seg, uint16_t max_scale, hw::FarPtr status) {
  DrawState& s = g_driver.state;
  if (s.scale_table_seg == 0) {
    s.table_scale = kNoTableScale;
    if (max_scale != 1) {
      const uint16_t paragraphs = table_paragraphs(max_scale);
      uint16_t error = 0;
      const uint16_t segment = allocate_high(paragraphs, error);
      if (segment == 0) {
        hw::far_write8(status, kStatusNoTable);
        return 0;
      }
      s.scale_table_seg = segment;
      const uint16_t entries = table_capacity(paragraphs);
      s.table_entries = entries;
      // The identity, up to the last entry a 16-bit offset reaches.
      hw::far_word_runs(segment, entries, 1);
    }
  }
  alloc_scratch(scratch_seg, status);
  normal_mode();
  return 0;
}

uint16_t open_display(hw::FarPtr scratch_seg, uint16_t max_scale, hw::FarPtr status) {
  DrawState& s = g_driver.state;
  const bool had_table = s.scale_table_seg != 0;
  alloc_buffers(scratch_seg, max_scale, status);
  // A ScaleTable asked for and refused stays reported, even when the rest succeeds.
  const bool table_refused = !had_table && max_scale != 1 && s.scale_table_seg == 0;
  if (s.display_open == 0xFF) {
    hw::far_write8(status, 0);
  } else {
    s.display_open = 0xFF;
    if (set_display_mode(scratch_seg, status) && table_refused) {
      hw::far_write8(status, kStatusNoTable);
    }
  }
  s.scale = 1;
  normal_mode();
  return 0;
}

void free_buffers() {
  DrawState& s = g_driver.state;
  if (s.scale_table_seg != 0) {
    hw::dos_free(s.scale_table_seg);
    s.scale_table_seg = 0;
    s.table_entries = 0;
  }
  s.table_scale = kNoTableScale;
  free_scratch();
}

void close_display() {
  if (g_driver.state.display_open != 0) {
    g_driver.state.display_open = 0;
    restore_display_mode();
  }
  free_buffers();
}

}  // namespace vgw
