// Runs the native build of the driver: calls its dispatcher directly, with the
// platform seam attached to this backend's machine.
#pragma once

#include "state/driver_data.hpp"
#include "host/backends/backend.hpp"

namespace host {

class NativeBackend : public Backend {
 public:
  explicit NativeBackend(machine::Machine& m) : machine_(m) {}
  BackendKind kind() const override { return BackendKind::native; }
  void load(const MzFile& image, uint16_t load_segment) override;
  CallResult call_entry(uint16_t info_segment, uint16_t info_offset) override;
  CallResult call_slot(unsigned slot, std::span<const uint16_t> words) override;
  std::vector<uint8_t> state_bytes() const override;

 private:
  CallResult dispatch(unsigned slot, std::span<const uint16_t> push_order);
  machine::Machine& machine_;
  uint16_t load_segment_ = 0;
  uint16_t image_paragraphs_ = 0;
  // This backend's driver state; it is the driver's one state record during
  // each call, so that several native sessions can live side by side.
  vgw::DriverData state_{};
};

}  // namespace host
