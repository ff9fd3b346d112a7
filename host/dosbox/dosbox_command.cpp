/*
 * Plays a script twice: a rehearsal on the emulated backend, then the compiled call file under
 * DOSBox. If the rehearsal records stray memory accesses, the command ends before DOSBox starts.
 * Afterwards the script's result lines go to `out` and messages to `err`, and the outcome is
 * checked step by step, the first failed check setting the exit status. Pictures come last, from
 * the planes the DOSBox run brought back.
 */
#include "host/dosbox/dosbox_command.hpp"

#include <cstdio>
#include <fstream>

#include <sstream>

#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/pictures/picture.hpp"
#include "host/calls/script_runner.hpp"

namespace host {

namespace {

constexpr uint32_t kPlaneBytes = machine::kPlaneBytes;  // both banks

int write_pictures(const DosboxOutcome& outcome, const DosboxPictures& pictures,
                   std::ostream& err) {
  // With no picture asked for, missing planes are no failure.
  if (pictures.png.empty() && pictures.frame.empty() && pictures.vram.empty()) return 0;
  if (outcome.planes.empty()) {
    err << "vgw1024: no picture: the script never opened the display\n";
    return 1;
  }
  // The picture writers take a Vga, so the dumped planes are loaded into a fresh one. They follow
  // one another in the dump: byte a of plane 2 is at 2 * kPlaneBytes + a.
  machine::Vga vga;
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < kPlaneBytes; ++a) vga.set_plane_byte(p, a, outcome.planes[p * kPlaneBytes + a]);
  if (!pictures.png.empty()) {
    write_png(pictures.png, vga);
    err << "vgw1024: picture written to " << pictures.png << "\n";
  }
  if (!pictures.frame.empty()) {
    write_frame(pictures.frame, vga);
    err << "vgw1024: frame written to " << pictures.frame << "\n";
  }
  if (!pictures.vram.empty()) {
    write_vram(pictures.vram, vga);
    err << "vgw1024: video memory written to " << pictures.vram << "\n";
  }
  return 0;
}

}  // namespace

int run_script_in_dosbox(const CallScript& script, const SessionOptions& options,
                         const DosboxPictures& pictures, std::ostream& out, std::ostream& err) {
  // The emulated backend first, on the card DOSBox's S3 is (a VESA BIOS, one
  // window of 64 KB granularity): it finds a driver fault with the emulator's
  // own reports.
  SessionOptions emulated = options;
  // The rest of the caller's options stay in force, so the rehearsal differs in backend and
  // adapter alone.
  emulated.backend = BackendKind::emulated;
  emulated.adapter = machine::AdapterConfig{machine::AdapterKind::vesa};
  Session check(emulated);
  // The rehearsal's results are dropped, or each line would be printed twice.
  std::ostringstream ignored;
  // A DriverFault or ScriptError thrown here is not caught in this function and goes to the
  // caller.
  run_call_script(script, check, {}, ignored);
  const auto& records = check.machine().guard.records();
  if (!records.empty()) {
    err << "vgw1024: the driver touched memory it does not own (on the emulated backend):\n";
    for (const auto& r : records) {
      char line[96];
      std::snprintf(line, sizeof line, "  %s at 0x%05X, %u bytes\n", r.what.c_str(), r.address,
                    r.size);
      err << line;
    }
    return 2;
  }

  DosboxJob job;
  job.call_file = compile_call_file(script, options.host_magic);
  job.free_paragraphs = options.free_paragraphs;
  // One dump of the planes serves the three kinds of picture.
  job.planes = !pictures.png.empty() || !pictures.frame.empty() || !pictures.vram.empty();
  job.record = !pictures.record.empty();
  DosboxOptions dosbox;
  dosbox.image_path = options.image_path;
  DosboxOutcome outcome;
  try {
    // One job in, so one outcome out.
    outcome = run_in_dosbox({job}, dosbox).at(0);
  } catch (const DosboxError& e) {
    const std::string what = e.what();
    err << "vgw1024: " << what << "\n";
    // Tests how the text begins, so it is tied to the wording of the message in find_dosbox:
    // change one and a missing dosbox returns 2 instead of 1.
    return what.rfind("dosbox is not installed", 0) == 0 ? 1 : 2;
  }
  for (const std::string& line : outcome.results) out << line << "\n";
  for (const std::string& r : outcome.reports) {
    // These four kinds are left out because parse_outcome has turned them into finished, fault and
    // error, which are handled below.
    if (r.rfind("end: ", 0) != 0 && r.rfind("fault: ", 0) != 0 && r.rfind("error: ", 0) != 0 &&
        r.rfind("refused ", 0) != 0)
      err << "vgw1024: dosbox: " << r << "\n";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", last_dosbox_seconds());
  err << "vgw1024: dosbox ran for " << seconds << " s\n";
  // The error is tested before `finished`, so a run that stopped on one is reported by its cause.
  if (outcome.error) {
    err << "vgw1024: VGWHOST: " << *outcome.error << "\n";
    return 1;
  }
  if (outcome.fault) {
    err << "driver fault: " << script.file << ": " << *outcome.fault << " (under DOSBox)\n";
    return 2;
  }
  if (!outcome.finished) {
    err << "vgw1024: VGWHOST did not finish the script under DOSBox\n";
    return 2;
  }
  if (job.record) {
    if (outcome.recording.empty()) {
      err << "vgw1024: VGWREC wrote no recording under DOSBox\n";
      return 2;
    }
    std::ofstream rec(pictures.record, std::ios::binary | std::ios::trunc);
    rec.write(reinterpret_cast<const char*>(outcome.recording.data()),
              static_cast<std::streamsize>(outcome.recording.size()));
    // Closing first flushes the data, so a full disk shows in the stream's state too.
    rec.close();
    if (!rec) {
      err << "vgw1024: " << pictures.record << ": cannot write\n";
      return 1;
    }
    err << "vgw1024: recording written to " << pictures.record << " (" << outcome.recording.size()
        << " bytes; vgw1024 decode turns it into a call script)\n";
  }
  // Both flags come from VGWHOST's reports on DOS memory. A bad one ends the command before any
  // picture is written.
  if (!outcome.chain_intact || outcome.free_memory_restored == false) return 2;
  return write_pictures(outcome, pictures, err);
}

}  // namespace host
