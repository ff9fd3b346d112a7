// Plays a session plan on one backend, as its host, and holds every call to
// what the operation may do (the oracle):
//   - the guard records nothing: no write outside the frame, the image, the
//     driver's DOS blocks and the bytes the call documents writing through its
//     pointers; on the native build no read outside what it owns and the bytes
//     the call documents reading; no video access outside the installed banks;
//   - the off-screen area is touched only by the operations that keep data there,
//     and only in their part of it;
//   - the DOS chain stays intact, the driver frees only blocks it holds and holds
//     exactly the blocks its state names; only the lifecycle calls the BIOS;
//   - the adapter is left in write mode 0, its bank as the driver believes it,
//     and with function OR after the operations that must leave it so.
// A pointer the host aims where no host may point (the image's own block, the
// host's stack, a memory-control block, past conventional memory) makes the
// call the host's fault: it is not made, on either backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/session_plan.hpp"
#include "host/backends/session.hpp"
#include "state/driver_data.hpp"

namespace fuzz {

struct PlayedCall {
  unsigned slot = 0;
  std::vector<uint16_t> words;  // as pushed
  bool skipped = false;         // the host's fault, see above
  std::string skip_reason;
  uint32_t result = 0;          // as the host reads it (AL, AX or DX:AX)
};

// The top of the host's stack, where the emulated host pushes each call's
// words and return address (and the native host does not): the 256 bytes
// below the end of the host's segment. The rest of the stack is memory like
// any other, the same on both backends.
inline constexpr uint32_t kHostStackInUse = 0x100;
// With hardware interrupts, also what their handler pushes there below a call's
// own words: its bytes and the CPU's frame.
inline uint32_t host_stack_in_use(const SessionPlan& plan) {
  return kHostStackInUse + (plan.interrupt_every ? 0x300u : 0u);
}

// The image every session of this process loads, read once (the build's own
// unless use_image names another).
void use_image(const std::string& path);
// Offset of the image's writable part (its data, zero-initialized data and stack).
uint32_t image_data_offset();
std::shared_ptr<const host::MzFile> shared_image();

class SessionPlayer {
 public:
  SessionPlayer(const SessionPlan& plan, host::BackendKind backend);

  host::Session& session() { return *session_; }
  size_t call_count() const { return plan_.calls.size(); }

  // Plays call i; appends what the oracle found to `findings` (nothing when all holds).
  PlayedCall play(size_t i, std::vector<std::string>& findings);

  vgw::DriverData state() const;
  // Where block i lies; a fixed block the host could not place where it
  // asked is not placed, and pointers to it are null.
  hw::FarPtr block_address(size_t i) const { return blocks_.at(i); }
  bool block_placed(size_t i) const { return placed_.at(i); }

 private:
  std::vector<uint16_t> resolve(const PlannedCall& call) const;
  std::string host_fault(unsigned slot, const std::vector<struct FarAccess>& accesses) const;
  // The parts of the ScaleTable and the ScratchBuffer the call may not write.
  void deny_unused_buffers(unsigned slot, const vgw::DrawState& s, const std::vector<struct FarAccess>& accesses) const;
  void check_dos(unsigned slot, size_t log_before, const std::vector<uint16_t>& held_before,
                 std::vector<std::string>& findings) const;
  // The screen image of the ClipWindow, for the window clip check: false when
  // the window is turned inside out, wider than 16-bit offsets reach or maps
  // where the 16-bit sums wrap, where the clipping promises nothing.
  bool window_image(const vgw::DrawState& s, struct ScreenRect& image) const;
  void check_window_clip(const struct ScreenRect& image, std::vector<std::string>& findings) const;
  void check_adapter(unsigned slot, const vgw::DriverData& before, const machine::VgaCounters& counters_before,
                     std::vector<std::string>& findings) const;

  SessionPlan plan_;
  std::unique_ptr<host::Session> session_;
  std::vector<hw::FarPtr> blocks_;  // where each block was placed (0:0 when it could not be)
  std::vector<bool> placed_;
  std::vector<uint8_t> frame_before_;  // the displayed rows of the four planes, before a clipped call
};

// The DOS blocks the guard says the driver holds, by segment.
std::vector<uint16_t> driver_held_blocks(const machine::Guard& guard);

std::string describe_call(const PlayedCall& call);

}  // namespace fuzz
