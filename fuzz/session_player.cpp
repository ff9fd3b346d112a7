/*
 * Runs a session plan one call at a time on one backend and collects what the driver did wrong.
 * The constructor sets up the session, narrows the memory guard to what the driver may touch and
 * places the data blocks; play then resolves a call's pointers, refuses it when the host itself
 * would be at fault, opens the guard for just that call's accesses, makes the call and closes the
 * guard again. The checks afterwards compare DOS, the adapter and the screen with snapshots taken
 * just before the call. Calls must be played in plan order, since each one starts from the state
 * the last one left.
 */
#include "fuzz/session_player.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "fuzz/call_contract.hpp"
#include "host/backends/interrupt_injector.hpp"
#include "host/backends/memory_map.hpp"
#include "host/backends/operations.hpp"

namespace fuzz {

namespace {

constexpr uint32_t kConventionalEnd = 0xA0000;
// One label covers each range opened for a call, so a single disown closes them together.
constexpr char kCallAccess[] = "call access";
constexpr char kUnusedBuffer[] = "a part of the driver's blocks this operation has no use for";
constexpr char kHostBufferPrefix[] = "host buffer ";
// The guard's labels go on with the block's segment in hex, which driver_held_blocks parses back
// and deny_unused_buffers rebuilds.
constexpr char kDosBlockPrefix[] = "dos block ";
// The VGA function-select value for OR, with no rotation.
constexpr uint8_t kRasterOr = 0x10;

// No 0x prefix here: deny_unused_buffers compares this text with the guard's labels.
std::string hex(uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(v));
  return text;
}

// Both ranges are half-open, so 0x100-0x200 and 0x200-0x300 do not overlap.
bool overlaps(uint32_t b, uint32_t e, uint32_t rb, uint32_t re) { return b < re && rb < e; }

// One bit per pixel in each plane: 1024 / 8 = 128 bytes a row, and 128 * 768 = 0x18000 bytes a
// screen.
constexpr int kScreenWidth = 1024, kScreenHeight = 768, kRowBytes = 128;

}  // namespace

// Pixels, inclusive; empty when left > right or top > bottom.
struct ScreenRect {
  int left, top, right, bottom;
};

namespace {
std::string g_image_path = VGW_IMAGE_PATH;
// Read from g_image_path on first use and then shared by the players that follow.
std::shared_ptr<const host::MzFile> g_image;
}  // namespace

// 0 means not looked up yet.
uint32_t g_image_data = 0;

// Both cached values belong to the old file, so they are dropped along with its path.
void use_image(const std::string& path) {
  g_image_path = path;
  g_image.reset();
  g_image_data = 0;
}

// Where the image's writable part begins: the linker's mark between its
// constants and its data.
uint32_t image_data_offset() {
  if (g_image_data == 0) g_image_data = shared_image()->symbol("vgw_data_start");
  return g_image_data;
}

std::shared_ptr<const host::MzFile> shared_image() {
  if (!g_image) g_image = std::make_shared<const host::MzFile>(host::MzFile::read(g_image_path));
  return g_image;
}

std::vector<uint16_t> driver_held_blocks(const machine::Guard& guard) {
  std::vector<uint16_t> out;
  const size_t prefix = std::strlen(kDosBlockPrefix);
  for (const machine::Guard::Range& r : guard.owned()) {
    if (r.label.compare(0, prefix, kDosBlockPrefix) == 0) {
      out.push_back(static_cast<uint16_t>(std::stoul(r.label.substr(prefix), nullptr, 16)));
    }
  }
  // Sorting brings equal segments together for unique, as one block may own several ranges, and
  // lets check_dos compare the list directly with its own sorted one.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string describe_call(const PlayedCall& call) {
  std::string s(host::operation_at(call.slot).name);
  for (uint16_t w : call.words) s += " 0x" + hex(w, 4);
  return s;
}

SessionPlayer::SessionPlayer(const SessionPlan& plan, host::BackendKind backend) : plan_(plan) {
  host::SessionOptions options;
  options.backend = backend;
  options.image = shared_image();
  options.host_magic = plan.host_magic;
  options.interrupts = {plan.interrupt_every, host::kDefaultInterruptStackBytes};
  session_ = std::make_unique<host::Session>(options);
  machine::Machine& m = session_->machine();
  // The limit only ever lowers the free memory: a plan that asks for more than the largest free
  // block leaves DOS as it is.
  if (plan.free_paragraphs && m.dos.largest_free() > *plan.free_paragraphs) {
    session_->limit_free_memory(*plan.free_paragraphs);
  }
  // The native driver keeps its data in the process: it has no business in
  // the image's block at all. The real image writes only its data, its
  // zero-initialized data and its stack, never its code or constants.
  m.guard.disown("image");
  if (backend == host::BackendKind::emulated) {
    const uint32_t image = machine::linear(session_->load_segment(), 0);
    const uint32_t end = image + session_->image().load_size();
    // The minimum keeps the read-only range from running past the loaded image.
    const uint32_t data = image + std::min(image_data_offset(), session_->image().load_size());
    m.guard.own(image, data, "image code and constants", machine::Access::read);
    m.guard.own(data, end, "image data and stack");
  }

  for (size_t i = 0; i < plan.blocks.size(); ++i) {
    const PlannedBlock& b = plan.blocks[i];
    std::string label = "b";
    label += std::to_string(i);
    hw::FarPtr at{0, 0};
    bool placed = true;
    if (b.fixed) {
      // A refused place is no error of the plan: the block stays at 0:0 and is marked as not
      // placed.
      try {
        at = session_->place_at(hw::FarPtr{b.at_offset, b.at_segment}, b.bytes, label);
      } catch (const std::invalid_argument&) {
        placed = false;  // where no host keeps its data
      }
    } else {
      at = session_->place(b.bytes, label);
    }
    // An entry is added even for a block that was not placed, so that blocks_ and placed_ keep the
    // plan's numbering.
    blocks_.push_back(at);
    placed_.push_back(placed);
  }
  // Each call is handed exactly the bytes it documents (play); the host's
  // blocks as such are not the driver's.
  std::vector<std::string> labels;
  // The labels are gathered first because disown changes the ranges this loop walks over.
  for (const machine::Guard::Range& r : m.guard.owned())
    if (r.label.rfind(kHostBufferPrefix, 0) == 0) labels.push_back(r.label);
  for (const std::string& l : labels) m.guard.disown(l);
}

vgw::DriverData SessionPlayer::state() const {
  const std::vector<uint8_t> bytes = session_->backend().state_bytes();
  vgw::DriverData d;
  // The record is copied byte for byte into DriverData, which makes sense only when both have the
  // same layout; a different size is the sign that they do not.
  if (bytes.size() != sizeof d) throw std::runtime_error("the driver's state record has an unexpected size");
  std::memcpy(&d, bytes.data(), sizeof d);
  return d;
}

std::vector<uint16_t> SessionPlayer::resolve(const PlannedCall& call) const {
  std::vector<uint16_t> words;
  // Read now, not when the plan was made: earlier calls may have allocated, moved or freed the
  // buffers.
  const vgw::DrawState s = state().state;
  for (const PlannedArg& a : call.args) {
    if (!a.is_pointer) {
      words.push_back(a.word);
      continue;
    }
    const PlannedPointer& p = a.pointer;
    hw::FarPtr at{p.offset, p.segment};
    switch (p.kind) {
      case PointerKind::block:
        // An index beyond the plan's blocks gives the null pointer, plus the planned offset.
        at = p.block < blocks_.size() ? blocks_[p.block] : hw::FarPtr{0, 0};
        // The sum wraps within the segment: a block at offset 0x0100 with a planned offset of
        // 0xFFFF gives 0x00FF, the byte before the block.
        at.offset = static_cast<uint16_t>(at.offset + p.offset);
        break;
      case PointerKind::scratch:
        at.segment = s.scratch.segment;
        break;
      case PointerKind::table:
        at.segment = s.scale_table_seg;
        break;
      case PointerKind::raw:
        break;
    }
    words.push_back(at.segment);
    words.push_back(at.offset);
  }
  return words;
}

// Gives the first reason not to make the call, or an empty string when it may go ahead. Such a
// call would wreck the host rather than show anything about the driver, so play skips it without a
// finding.
std::string SessionPlayer::host_fault(unsigned slot, const std::vector<FarAccess>& accesses) const {
  const host::Session& s = *session_;
  // One paragraph early, to take in the memory-control block in front of the image.
  const uint32_t image_begin = uint32_t(s.load_segment() - 1) << 4;
  const uint32_t image_end = (uint32_t(s.load_segment()) + s.image_block_paragraphs()) << 4;
  const uint32_t host_base = uint32_t(s.host_segment()) << 4;
  const uint32_t stack_begin = host_base + 0x10000 - host_stack_in_use(plan_);
  const std::vector<machine::ArenaBlock> chain = session_->machine().dos.blocks();
  for (const FarAccess& a : accesses) {
    for (const auto& [b, e] : linear_ranges(a)) {
      const std::string what = std::string(a.what) + " at " + hex(a.at.segment, 4) + ":" + hex(a.at.offset, 4);
      if (e > kConventionalEnd) return what + " reaches past conventional memory";
      if (overlaps(b, e, image_begin, image_end)) return what + " reaches into the image's block";
      if (overlaps(b, e, stack_begin, host_base + 0x10000)) return what + " reaches into the host's stack";
      // The tests above hold for reads too; those below concern only what a write would destroy.
      if (!a.write) continue;
      // A real-mode interrupt vector takes four bytes, so number n lies at address 4 * n.
      const uint32_t vector = 4u * host::kInjectedVector;
      if (plan_.interrupt_every != 0 &&
          (overlaps(b, e, vector, vector + 4) ||
           overlaps(b, e, machine::linear(host::kInterruptHandlerSegment, 0), host::kInterruptHandlerEnd)))
        return what + " reaches the interrupt handler or its vector";
      if (overlaps(b, e, host_base, host_base + host::kHostTrapBytes)) return what + " reaches the host's return trap";
      for (const machine::ArenaBlock& blk : chain) {
        // The control block fills one paragraph and its memory starts right behind it: an mcb of
        // 0x2000 covers 0x20000 to 0x2000F, its block begins at 0x20010.
        const uint32_t mcb = uint32_t(blk.mcb) << 4;
        if (overlaps(b, e, mcb, mcb + 16)) return what + " reaches a DOS memory-control block";
        if (allocates(slot) && blk.owner == 0 &&
            overlaps(b, e, mcb + 16, mcb + 16 + (uint32_t(blk.paragraphs) << 4)))
          return what + " reaches free DOS memory, where the call's own blocks may land";
      }
    }
  }
  // Tested last, so that a bad access is reported by its own reason. With a chain that cannot be
  // walked even a call without pointers is skipped.
  if (chain.empty()) return "the DOS chain is damaged already";
  return {};
}

// Appends to findings what the call did wrong; a skipped call adds nothing and leaves the machine
// as it was. An index beyond the plan's calls throws.
PlayedCall SessionPlayer::play(size_t i, std::vector<std::string>& findings) {
  const PlannedCall& call = plan_.calls.at(i);
  PlayedCall pc;
  pc.slot = call.slot;
  pc.words = resolve(call);
  machine::Machine& m = session_->machine();
  // Worked out before the call, from memory as the driver will find it.
  const std::vector<FarAccess> accesses = far_accesses(pc.slot, pc.words, m.memory);
  pc.skip_reason = host_fault(pc.slot, accesses);
  if (!pc.skip_reason.empty()) {
    pc.skipped = true;
    return pc;
  }

  // These snapshots must be taken before the call; the checks below judge only what changed since.
  const vgw::DriverData before = state();
  const size_t bios_before = m.bios.log().size(), dos_before = m.dos.log().size();
  const size_t records_before = m.guard.records().size();
  const machine::VgaCounters counters_before = m.vga.counters();
  const std::vector<uint16_t> held_before = driver_held_blocks(m.guard);

  for (const FarAccess& a : accesses) {
    for (const auto& [b, e] : linear_ranges(a))
      m.guard.own(b, e, kCallAccess, a.write ? machine::Access::write : machine::Access::read);
  }
  // Comes after the ranges were opened, because an output the host aims into one of the driver's
  // buffers has to be left out of the denial.
  deny_unused_buffers(pc.slot, before.state, accesses);
  ScreenRect image{};
  // The window's image is worked out from the state before the call, the one the call draws with.
  // When it cannot be worked out, the clipping check is left out.
  const bool clip_checked = before.state.display_open == 0xFF && clips_to_window(pc.slot, before.state.scale) &&
                            window_image(before.state, image);
  if (clip_checked) {
    // The visible part of the four planes, one after another: plane p starts at p *
    // kOffscreenBegin.
    frame_before_.resize(4 * kOffscreenBegin);
    for (int p = 0; p < 4; ++p)
      std::memcpy(&frame_before_[p * kOffscreenBegin], m.vga.planes()[p].data(), kOffscreenBegin);
  }
  const PlaneRange allowed = offscreen_allowance(pc.slot);
  // Before the display is first opened the driver does not know the bank
  // register's port: everything lands in bank 0, the save areas' bytes too.
  const bool screen_read_only = writes_no_pixel(pc.slot) && before.state.display_open == 0xFF;
  m.guard.protect_video(kOffscreenBegin, screen_read_only ? 0 : kOffscreenBegin, allowed.begin, allowed.end);
  host::CallResult r;
  bool faulted = false;
  try {
    r = session_->call(pc.slot, pc.words);
  } catch (const host::DriverFault& fault) {
    findings.push_back(std::string("driver fault: ") + fault.what());
    faulted = true;
  }
  // Undone after a fault as well, or the next call would inherit this one's permissions.
  m.guard.disown(kCallAccess);
  m.guard.allow_writes(kUnusedBuffer);
  m.guard.unprotect_video();
  pc.result = host::result_value(host::operation_at(pc.slot), r.ax, r.dx);

  // Keeps one runaway call from flooding the findings: ten records give six lines and "4 more".
  constexpr size_t kRecordsShown = 6;
  const size_t records = m.guard.records().size() - records_before;
  for (size_t k = 0; k < std::min(records, kRecordsShown); ++k) {
    const machine::GuardRecord& g = m.guard.records()[records_before + k];
    findings.push_back("guard: " + g.what + " at 0x" + hex(g.address, 5) + ", " + std::to_string(g.size) +
                       " byte(s)");
  }
  if (records > kRecordsShown) findings.push_back("guard: " + std::to_string(records - kRecordsShown) + " more");
  // After a fault the call stopped halfway, so its result, state and registers say nothing more.
  if (faulted) return pc;
  if (returns_zero(pc.slot) && pc.result != 0) findings.push_back("returned " + std::to_string(pc.result) + ", not 0");
  if (!may_call_bios(pc.slot) && m.bios.log().size() != bios_before) findings.push_back("called the video BIOS");
  check_dos(pc.slot, dos_before, held_before, findings);
  check_adapter(pc.slot, before, counters_before, findings);
  // Comparing four planes is slow, and without a write to the video window there is nothing to
  // compare.
  if (clip_checked && m.vga.counters().window_writes != counters_before.window_writes)
    check_window_clip(image, findings);
  return pc;
}

// Works out which screen pixels the window maps to, cut to the screen. Returns false when an axis
// has no usable extent or leaves the 16-bit range; image may then be half filled and must not be
// used. An empty rectangle with a true result means that nothing may be drawn.
bool SessionPlayer::window_image(const vgw::DrawState& s, ScreenRect& image) const {
  const machine::Memory& memory = session_->machine().memory;
  // A world offset from the window's edge in pixels, as the mapping looks it up.
  auto scaled = [&](uint16_t i) -> int32_t {
    // A divisor of 1 needs no table, and without a table offsets count as pixels. This test also
    // keeps table_entries - 1 below from wrapping at 0.
    if (s.scale == 1 || s.scale_table_seg == 0 || s.table_entries == 0) return int16_t(i);
    if (i >= s.table_entries) i = uint16_t(s.table_entries - 1);
    return int16_t(memory.read16(machine::linear(s.scale_table_seg, uint16_t(i << 1))));
  };
  // The pixels of one axis that the offsets 0 to extent map to (the host may
  // have written the table, so each entry counts).
  auto axis = [&](int16_t lo, int16_t hi, int16_t origin, int limit, int& from, int& to) {
    // Taken in 32 bits, as two int16_t edges can lie up to 65535 apart. The window -2000 to 6000
    // gives 8000.
    const int32_t extent = int32_t{hi} - lo;
    if (extent < 0 || extent > 0x7FFF) return false;
    int32_t least = 0, most = 0;
    if (s.scale == 1) {
      most = extent;
    } else {
      least = most = scaled(0);
      for (int32_t i = 1; i <= extent; ++i) {
        const int32_t v = scaled(uint16_t(i));
        least = std::min(least, v);
        most = std::max(most, v);
      }
    }
    if (least + origin < -0x8000 || most + origin > 0x7FFF) return false;
    // Window 0 to 1023 with origin 200 gives 200 to 1023; with origin -300 it gives 0 to 723. An
    // origin of 2000 gives 2000 to 1023, which is the empty case.
    from = std::max<int32_t>(least + origin, 0);
    to = std::min<int32_t>(most + origin, limit - 1);
    return true;
  };
  return axis(s.win_xmin, s.win_xmax, s.org_x, kScreenWidth, image.left, image.right) &&
         axis(s.win_ymin, s.win_ymax, s.org_y, kScreenHeight, image.top, image.bottom);
}

// Compares whole bytes row by row and looks for the exact pixel only in a row that failed. Expects
// frame_before_ to hold the planes as they were before the call.
void SessionPlayer::check_window_clip(const ScreenRect& image, std::vector<std::string>& findings) const {
  const machine::Vga& vga = session_->machine().vga;
  const bool empty = image.left > image.right || image.top > image.bottom;
  for (int p = 0; p < 4; ++p) {
    const uint8_t* was = &frame_before_[p * kOffscreenBegin];
    const uint8_t* now = vga.planes()[p].data();
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* a = was + y * kRowBytes;
      const uint8_t* b = now + y * kRowBytes;
      // A last of -1 marks a row outside the image, where no byte may change.
      int first = 0, last = -1;  // the row's bytes that may change
      uint8_t keep_first = 0, keep_last = 0;  // their bits that may not
      if (!empty && y >= image.top && y <= image.bottom) {
        first = image.left >> 3, last = image.right >> 3;
        // The leftmost pixel is the highest bit. For left = 203, 203 & 7 is 3 and the mask is
        // 0xE0, the three pixels before it; for right = 203 the next line gives 0x0F, the four
        // pixels after it. An edge on a byte boundary gives 0.
        keep_first = uint8_t(0xFF00 >> (image.left & 7));
        keep_last = uint8_t(0xFF >> ((image.right & 7) + 1));
      }
      int x = -1;
      if (last < 0) {
        // Below, the bytes on either side of the image must be equal, and the two edge bytes may
        // differ only in pixels inside. Both masks apply to the same byte when first equals last.
        if (std::memcmp(a, b, kRowBytes) != 0) x = 0;
      } else if (std::memcmp(a, b, first) != 0 || std::memcmp(a + last + 1, b + last + 1, kRowBytes - last - 1) != 0 ||
                 ((a[first] ^ b[first]) & keep_first) != 0 || ((a[last] ^ b[last]) & keep_last) != 0) {
        x = 0;
      }
      if (x < 0) continue;
      for (x = 0; x < kScreenWidth; ++x) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        const bool inside = !empty && y >= image.top && y <= image.bottom && x >= image.left && x <= image.right;
        // The row is known to have such a pixel, so the loop stops before the screen's width.
        if (!inside && ((a[x >> 3] ^ b[x >> 3]) & bit) != 0) break;
      }
      findings.push_back("changed pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of plane " +
                         std::to_string(p) + ", outside the window's screen image " +
                         (empty ? std::string("(nothing on the screen)")
                                : "(" + std::to_string(image.left) + ", " + std::to_string(image.top) + ")-(" +
                                      std::to_string(image.right) + ", " + std::to_string(image.bottom) + ")"));
      // One pixel is enough; a stray shape would otherwise give a finding for many rows.
      return;
    }
  }
}

// Forbids writes to the parts of the driver's own scale table and scratch buffer that this
// operation does not use, so that a stray write into its own memory is noticed too. play lifts the
// denial after the call.
void SessionPlayer::deny_unused_buffers(unsigned slot, const vgw::DrawState& s,
                                        const std::vector<FarAccess>& accesses) const {
  machine::Guard& guard = session_->machine().guard;
  const BufferWrites allowed = buffer_writes(slot);
  std::vector<std::pair<uint32_t, uint32_t>> denied;
  for (const machine::Guard::Range& r : guard.owned()) {
    const std::string table = "dos block " + hex(s.scale_table_seg, 4);
    const std::string scratch = "dos block " + hex(s.scratch.segment, 4);
    if (s.scale_table_seg != 0 && r.label == table && !allowed.scale_table) denied.emplace_back(r.begin, r.end);
    // The first scratch_bytes stay writable; only the rest of the block is denied.
    if (s.scratch.segment != 0 && r.label == scratch && r.begin + allowed.scratch_bytes < r.end)
      denied.emplace_back(r.begin + allowed.scratch_bytes, r.end);
  }
  // What the host hands the call as an output stays writable, wherever it lies.
  std::vector<std::pair<uint32_t, uint32_t>> handed;
  for (const FarAccess& a : accesses)
    if (a.write)
      for (const auto& range : linear_ranges(a)) handed.push_back(range);
  for (const auto& [b, e] : denied) {
    uint32_t from = b;
    std::vector<std::pair<uint32_t, uint32_t>> cuts = handed;
    // Sorted by start, so one pass from left to right can cut them out. A denied 0x100-0x200 with
    // an output at 0x140-0x150 becomes 0x100-0x140 and 0x150-0x200.
    std::sort(cuts.begin(), cuts.end());
    for (const auto& [hb, he] : cuts) {
      if (he <= from || hb >= e) continue;
      if (hb > from) guard.deny_writes(from, hb, kUnusedBuffer);
      // The maximum matters when outputs overlap: a short one inside a longer one must not move
      // from backwards.
      from = std::max(from, he);
    }
    if (from < e) guard.deny_writes(from, e, kUnusedBuffer);
  }
}

void SessionPlayer::check_dos(unsigned slot, size_t log_before, const std::vector<uint16_t>& held_before,
                              std::vector<std::string>& findings) const {
  const machine::Machine& m = session_->machine();
  // The log is replayed on a copy of the blocks held before the call, so each free is judged at
  // its place in the sequence.
  std::vector<uint16_t> held = held_before;
  for (size_t k = log_before; k < m.dos.log().size(); ++k) {
    const machine::DosCall& c = m.dos.log()[k];
    switch (c.function) {
      case 0x48:
        if (!allocates(slot)) findings.push_back("allocated DOS memory");
        // Noted even when the operation should not allocate, so that freeing the block later is
        // not reported as a second mistake. A failed request returns no block.
        if (!c.reply.carry) held.push_back(c.reply.ax);
        break;
      case 0x49: {
        const auto it = std::find(held.begin(), held.end(), c.es);
        if (it == held.end()) {
          findings.push_back("freed DOS block " + hex(c.es, 4) + ", which it does not hold");
        } else {
          // Removed at once, so that freeing the same block twice is found.
          held.erase(it);
        }
        break;
      }
      default:
        findings.push_back("called DOS function " + hex(c.function, 2) + "h");
        break;
    }
  }
  const std::vector<machine::ArenaBlock> chain = m.dos.blocks();
  // The tests below need a readable chain.
  if (chain.empty()) {
    findings.push_back("the DOS memory chain is damaged");
    return;
  }
  const machine::ArenaBlock& first = chain.front();
  if (first.mcb != host::kArenaFirstMcb || first.owner != host::kHostPsp || first.paragraphs != host::kHostBlockParagraphs)
    findings.push_back("the host's own DOS block changed");
  const vgw::DrawState s = state().state;
  std::vector<uint16_t> named;
  if (s.scale_table_seg != 0) named.push_back(s.scale_table_seg);
  // A segment that both fields name counts once, as it does in driver_held_blocks.
  if (s.scratch.segment != 0 && s.scratch.segment != s.scale_table_seg) named.push_back(s.scratch.segment);
  std::sort(named.begin(), named.end());
  const std::vector<uint16_t> holds = driver_held_blocks(m.guard);
  // Catches both a leaked block, held but no longer named, and a stale pointer, named but no
  // longer held.
  if (holds != named) {
    std::string text = "holds DOS blocks";
    auto add_segment = [&text](uint16_t h) {
      text += ' ';
      text += hex(h, 4);
    };
    for (uint16_t h : holds) add_segment(h);
    text += " but its state names";
    for (uint16_t h : named) add_segment(h);
    if (named.empty()) text += " none";
    findings.push_back(text);
  }
}

void SessionPlayer::check_adapter(unsigned slot, const vgw::DriverData& before,
                                  const machine::VgaCounters& counters_before,
                                  std::vector<std::string>& findings) const {
  const machine::Vga& vga = session_->machine().vga;
  const vgw::DriverData after = state();
  const vgw::DrawState& s = after.state;
  // The state's own bounds: what its fields can mean.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) findings.push_back("the driver's state holds " + what);
  };
  expect(s.display_open == 0 || s.display_open == 0xFF, "display_open " + std::to_string(s.display_open));
  expect(s.cursor_visible <= 1, "cursor_visible " + std::to_string(s.cursor_visible));
  expect(s.region_saved == 0 || s.region_saved == 0xFF, "region_saved " + std::to_string(s.region_saved));
  expect(s.alternate_glyph <= 1, "alternate_glyph " + std::to_string(s.alternate_glyph));
  expect(s.colour <= 15, "colour " + std::to_string(s.colour));
  expect(s.raster_op == 0x10 || s.raster_op == 0x18, "raster_op 0x" + hex(s.raster_op, 2));
  expect(s.scale != 0, "scale 0");
  // The second pointer lies 0x2000 bytes into the same block. This holds without a buffer as well,
  // with both segments 0.
  expect(s.scratch.offset == 0 && s.scratch2.offset == 0x2000 && s.scratch2.segment == s.scratch.segment,
         "scratch pointers " + hex(s.scratch.segment, 4) + ":" + hex(s.scratch.offset, 4) + " and " +
             hex(s.scratch2.segment, 4) + ":" + hex(s.scratch2.offset, 4));
  // The registers are the driver's responsibility only while its display is open.
  if (after.state.display_open == 0xFF) {
    if (vga.graphics(5) & 3) findings.push_back("left the adapter in write mode " + std::to_string(vga.graphics(5) & 3));
    const unsigned bank = after.adapter.bank;
    if (bank > 2) {
      // Bank 1 must map plane address 0x10000 for reading and writing alike. A bank byte of 2 is
      // accepted without comparing addresses.
      findings.push_back("bank byte " + std::to_string(bank));
    } else if (bank < 2 && (vga.read_base() != bank * 0x10000u || vga.write_base() != bank * 0x10000u)) {
      // The bank register, or a VESA card's windows.
      findings.push_back("its bank byte says " + std::to_string(bank) + " but the adapter maps plane address 0x" +
                         hex(vga.read_base(), 5) + " for reading and 0x" + hex(vga.write_base(), 5) +
                         " for writing");
    }
  }
  const machine::VgaCounters& c = vga.counters();
  // A call that wrote no port cannot have changed the mode, so it is not held to leaving OR
  // behind.
  bool must_leave_or = leaves_mode0_or(slot) && c.port_writes != counters_before.port_writes;
  if (slot == 0) {
    // Only the opening that cleared the screen ends with the OR preset.
    must_leave_or = before.state.display_open == 0 && c.window_writes - counters_before.window_writes >= 0x18000;
  }
  if (must_leave_or && (vga.graphics(3) != kRasterOr || (vga.graphics(5) & 3) != 0)) {
    findings.push_back("left function select 0x" + hex(vga.graphics(3), 2) + " and mode 0x" + hex(vga.graphics(5), 2) +
                       ", not write mode 0 with OR");
  }
  if (slot == 51 && must_leave_or && ((vga.graphics(4) & 3) != 0 || (vga.sequencer(2) & 0x0F) != 0x0F)) {
    findings.push_back("left read map " + std::to_string(vga.graphics(4) & 3) + " and map mask 0x" +
                       hex(vga.sequencer(2), 2) + ", not plane 0 and all planes");
  }
}

}  // namespace fuzz
