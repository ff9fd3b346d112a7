#include "host/backends/native_backend.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "frame/args.hpp"
#include "frame/dispatch.hpp"
#include "state/driver_data.hpp"
#include "platform/hw.hpp"

namespace host {

void NativeBackend::load(const MzFile& image, uint16_t load_segment) {
  // The image block holds the real image, as for the emulated backend, so that
  // both see the same memory; the native driver itself lives in this process.
  image.place(machine_.memory, load_segment);
  load_segment_ = load_segment;
  image_paragraphs_ = image.load_paragraphs();
  state_ = vgw::DriverData{};  // the state of a freshly loaded image
}

CallResult NativeBackend::dispatch(unsigned slot, std::span<const uint16_t> push_order) {
  // As the far entry does: the words as they lay on the stack, the last word
  // pushed first, ending at the end of the dispatcher's argument words.
  if (push_order.size() > vgw::kMaxArgWords) throw std::invalid_argument("too many argument words");
  std::copy(push_order.rbegin(), push_order.rend(),
            vgw_arg_words + (vgw::kMaxArgWords - push_order.size()));
  hw::native::platform = hw::native::Platform{&machine_, load_segment_, image_paragraphs_};
  vgw::g_driver = state_;
  machine_.guard.arm(true);
  machine_.dos.set_driver_active(true);
  const uint32_t result = vgw_dispatch(slot);
  machine_.dos.set_driver_active(false);
  machine_.guard.arm(false);
  state_ = vgw::g_driver;
  return CallResult{static_cast<uint16_t>(result), static_cast<uint16_t>(result >> 16), 0};
}

CallResult NativeBackend::call_entry(uint16_t info_segment, uint16_t info_offset) {
  const uint16_t words[] = {info_segment, info_offset};
  return dispatch(vgw::kEntrySlot, words);
}

CallResult NativeBackend::call_slot(unsigned slot, std::span<const uint16_t> words) {
  return dispatch(slot, words);
}

std::vector<uint8_t> NativeBackend::state_bytes() const {
  std::vector<uint8_t> bytes(sizeof(vgw::DriverData));
  std::memcpy(bytes.data(), &state_, bytes.size());
  return bytes;
}

}  // namespace host
