#include "frame/driver_entry.hpp"

#include "state/draw_state.hpp"
#include "state/identity_text.hpp"

namespace vgw {

namespace {
hw::FarPtr field(hw::FarPtr info, uint16_t offset) {
  return hw::FarPtr{static_cast<uint16_t>(info.offset + offset), info.segment};
}
}  // namespace

uint16_t driver_entry(hw::FarPtr info) {
  const uint16_t magic = hw::far_read16(field(info, kInfoHostMagic));
  if (magic == kHostMagicColours || magic == kHostMagicColoursAlt) {
    hw::far_write16(field(info, kInfoColourCount), colour_count);
  }
  // The whole load image: code, data, zero-initialized data and the private stack.
  const uint16_t paragraphs = hw::image_paragraphs();
  if (magic != kHostMagicColours) {
    hw::dos_resize(hw::code_segment(), paragraphs);  // a refusal leaves the block as it was
    hw::dos_print(vgw_notice);
  }
  hw::far_write16(field(info, kInfoDriverCode), kDriverCode);
  hw::far_write16(field(info, kInfoTableSegment), hw::code_segment());
  hw::far_write16(field(info, kInfoTableOffset), kTableOffset);
  return paragraphs;
}

}  // namespace vgw
