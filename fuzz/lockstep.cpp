/*
 * Plays a session plan call by call, on the native backend alone or on the native and emulated
 * ones side by side, and stops at the first call with a finding. play_both compares the two
 * machines once before the first call, so that a later difference belongs to the call just made,
 * and again after each call both sides made. machine_difference makes that comparison and returns
 * the first difference as text, or an empty string when there is none. format_outcome turns the
 * outcome into text to print.
 */
#include "fuzz/lockstep.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/backends/memory_map.hpp"

namespace fuzz {

namespace {

// The digits are a minimum width: 0x1F with 4 gives 001F, and a longer value is not cut.
std::string hex(uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(v));
  return text;
}

void fail(SessionOutcome& out, size_t call, const PlayedCall& pc, std::vector<std::string> findings) {
  out.findings = std::move(findings);
  out.failed_call = call;
  out.failed_call_text = describe_call(pc);
}

}  // namespace

// Both sessions must have played the same calls. from_dos and from_bios count the log entries
// already matched; they start at 0, move past equal entries and must be passed in again next time,
// so that old entries are not compared twice. Without compare_video only the planes are left out:
// registers, latches, banks, memory, logs and driver state are still compared.
std::string machine_difference(host::Session& a, host::Session& b, size_t& from_dos, size_t& from_bios,
                               bool compare_video, uint32_t stack_in_use) {
  const machine::Machine& ma = a.machine();
  const machine::Machine& mb = b.machine();
  if (compare_video) {
    for (int p = 0; p < 4; ++p) {
      const auto& pa = ma.vga.planes()[p];
      const auto& pb = mb.vga.planes()[p];
      const auto d = std::mismatch(pa.begin(), pa.end(), pb.begin());
      if (d.first != pa.end()) {
        // The index runs over the whole plane: 0x18000 is reported as bank 1, offset 0x8000.
        const uint32_t at = static_cast<uint32_t>(d.first - pa.begin());
        return "video memory differs: plane " + std::to_string(p) + " bank " + std::to_string(at >> 16) +
               " offset 0x" + hex(at & 0xFFFF, 4);
      }
    }
  }
  for (uint8_t i = 0; i < 16; ++i) {
    if (ma.vga.graphics(i) != mb.vga.graphics(i)) return "graphics controller register " + std::to_string(i) + " differs";
  }
  if (ma.vga.sequencer(2) != mb.vga.sequencer(2)) return "the map mask differs";
  if (ma.vga.extended(0xB2) != mb.vga.extended(0xB2)) return "the bank register differs";
  if (ma.vga.read_base() != mb.vga.read_base() || ma.vga.write_base() != mb.vga.write_base())
    return "the mapped banks differ";
  for (int p = 0; p < 4; ++p)
    if (ma.vga.latch(p) != mb.vga.latch(p)) return "latch " + std::to_string(p) + " differs";

  // The image block holds the real image's own data on one side only, and
  // only the emulated host pushes the argument words onto its stack.
  const uint32_t image_begin = machine::linear(a.load_segment(), 0);
  const uint32_t image_end = image_begin + uint32_t{a.image().load_paragraphs()} * 16;
  // The stack grows down from the end of the host's 64 KB segment, so the part left out is the top
  // stack_in_use bytes.
  const uint32_t stack_end = machine::linear(a.host_segment(), 0) + 0x10000;
  const uint32_t stack_begin = stack_end - stack_in_use;
  const uint8_t* pa = ma.memory.data();
  const uint8_t* pb = mb.memory.data();
  // The gaps around the two excluded blocks, whichever lies lower. With the image at 0x10000 to
  // 0x14000 and the stack at 0x2F000 to 0x30000 they are 0 to 0x10000, 0x14000 to 0x2F000, and
  // 0x30000 to 0xA0000. Blocks that touch or overlap leave an empty or reversed gap, which the
  // loop skips.
  const std::pair<uint32_t, uint32_t> spans[] = {
      {0, std::min(image_begin, stack_begin)},
      {std::min(image_end, stack_end), std::max(image_begin, stack_begin)},
      {std::max(image_end, stack_end), 0xA0000},
  };
  for (const auto& [from, to] : spans) {
    if (from >= to) continue;
    if (std::memcmp(pa + from, pb + from, to - from) != 0) {
      // memcmp has found a difference in this gap, so the scan needs no bound of its own.
      uint32_t at = from;
      while (pa[at] == pb[at]) ++at;
      return "host memory differs at 0x" + hex(at, 5);
    }
  }
  const auto& da = ma.dos.log();
  const auto& db = mb.dos.log();
  // Equal lengths also keep the index valid in both logs below.
  if (da.size() != db.size()) return "the DOS logs differ in length";
  for (; from_dos < da.size(); ++from_dos) {
    const machine::DosCall &x = da[from_dos], &y = db[from_dos];
    if (x.function != y.function || x.bx != y.bx || x.es != y.es || x.reply.carry != y.reply.carry ||
        x.reply.ax != y.reply.ax || x.reply.bx != y.reply.bx || x.text != y.text)
      return "DOS call " + std::to_string(from_dos) + " differs (function " + hex(x.function, 2) + "h)";
  }
  const auto& ba = ma.bios.log();
  const auto& bb = mb.bios.log();
  if (ba.size() != bb.size()) return "the BIOS logs differ in length";
  for (; from_bios < ba.size(); ++from_bios) {
    const machine::BiosCall &x = ba[from_bios], &y = bb[from_bios];
    if (x.function != y.function || x.al != y.al || x.bh != y.bh || x.dh != y.dh || x.dl != y.dl)
      return "BIOS call " + std::to_string(from_bios) + " differs";
  }
  const std::vector<uint8_t> sa = a.backend().state_bytes(), sb = b.backend().state_bytes();
  if (sa != sb) {
    // If one state is a prefix of the other, the position reported is the shorter one's length.
    size_t at = 0;
    while (at < sa.size() && at < sb.size() && sa[at] == sb[at]) ++at;
    return "the driver's state differs at byte " + std::to_string(at);
  }
  return {};
}

// Only the findings that play itself reports count here, as there is no second machine to compare
// with. The failing call is included in calls_made.
SessionOutcome play_native(const SessionPlan& plan) {
  SessionOutcome out;
  SessionPlayer native(plan, host::BackendKind::native);
  for (size_t i = 0; i < native.call_count(); ++i) {
    std::vector<std::string> findings;
    const PlayedCall pc = native.play(i, findings);
    if (pc.skipped) {
      ++out.calls_skipped;
      continue;
    }
    ++out.calls_made;
    if (!findings.empty()) {
      fail(out, i, pc, std::move(findings));
      return out;
    }
  }
  return out;
}

SessionOutcome play_both(const SessionPlan& plan) {
  SessionOutcome out;
  SessionPlayer native(plan, host::BackendKind::native);
  SessionPlayer emulated(plan, host::BackendKind::emulated);
  size_t dos_compared = 0, bios_compared = 0;
  {
    // This also moves the two log positions past entries made before the first call. A difference
    // here is reported without a failed call.
    const std::string d = machine_difference(native.session(), emulated.session(), dos_compared, bios_compared, true,
                                             host_stack_in_use(plan));
    if (!d.empty()) {
      out.findings.push_back("before the first call: " + d);
      return out;
    }
  }
  for (size_t i = 0; i < native.call_count(); ++i) {
    std::vector<std::string> nf, ef;
    // The counters are copied before the call is played; compared with the later ones they show
    // whether this call wrote through the video window.
    const machine::VgaCounters cn = native.session().machine().vga.counters();
    const machine::VgaCounters ce = emulated.session().machine().vga.counters();
    const PlayedCall n = native.play(i, nf);
    const PlayedCall e = emulated.play(i, ef);
    std::vector<std::string> findings;
    for (const std::string& f : nf) findings.push_back("native: " + f);
    for (const std::string& f : ef) findings.push_back("emulated: " + f);
    if (n.words != e.words) findings.push_back("the backends resolved different words: " + describe_call(e));
    if (n.skipped != e.skipped) findings.push_back("only one backend skipped the call");
    // Results and machines are not compared after such a finding: if the words or the skipping
    // disagree, the two sides did not make the same call.
    if (!findings.empty()) {
      fail(out, i, n, std::move(findings));
      return out;
    }
    // Here both sides skipped, since a disagreement has already returned.
    if (n.skipped) {
      ++out.calls_skipped;
      continue;
    }
    ++out.calls_made;
    // A differing result does not end the check, so that a machine difference from the same call
    // joins the report.
    if (n.result != e.result) {
      findings.push_back("results differ: native " + std::to_string(n.result) + ", emulated " +
                         std::to_string(e.result));
    }
    // Writes on either side are enough, so that pixels drawn by one backend alone are caught.
    // Without any, the planes are taken to be as last compared, and the long comparison is saved.
    const bool video = native.session().machine().vga.counters().window_writes != cn.window_writes ||
                       emulated.session().machine().vga.counters().window_writes != ce.window_writes;
    const std::string d = machine_difference(native.session(), emulated.session(), dos_compared, bios_compared, video,
                                             host_stack_in_use(plan));
    if (!d.empty()) findings.push_back(d);
    if (!findings.empty()) {
      fail(out, i, n, std::move(findings));
      return out;
    }
  }
  return out;
}

std::string format_outcome(const SessionOutcome& outcome) {
  if (outcome.findings.empty()) return {};
  // The call takes the first line and each finding an indented line of its own, so two findings
  // make three lines, the last one ended too.
  std::string s = "call " + std::to_string(outcome.failed_call) + " (" + outcome.failed_call_text + "):\n";
  for (const std::string& f : outcome.findings) s += "  " + f + "\n";
  return s;
}

}  // namespace fuzz
