/*
 * Plays one call script under DOSBox and turns what comes back into messages, files and an exit
 * status of 0, 1 or 2. The script first goes through check_bank0_only, and a memory record or a
 * line number from there ends the command before DOSBox is started. Otherwise it becomes a single
 * job, whose results go to out while all other messages go to err. The outcome is then tested in a
 * fixed order (error, fault, unfinished, recording, chain and memory), so pictures come last and
 * only from a run that passed.
 */
#include "host/dosbox_command.hpp"

#include <cstdio>
#include <fstream>

#include "host/bank0_check.hpp"
#include "host/call_file.hpp"
#include "host/dosbox_runner.hpp"
#include "host/picture.hpp"

namespace host {

namespace {

constexpr int kBank0Rows = 512;
constexpr uint32_t kBank0Bytes = 0x10000;
constexpr const char* kRowsNote = " (rows 0 to 511 only: the dosbox backend sees bank 0 alone)";

// Returns 0 without looking at the planes when no picture was asked for; that matters because such
// a job does not request a plane dump. With a path given, empty planes mean the display was never
// opened, and the result is 1.
int write_pictures(const DosboxOutcome& outcome, const DosboxPictures& pictures,
                   std::ostream& err) {
  if (pictures.png.empty() && pictures.frame.empty() && pictures.vram.empty()) return 0;
  if (outcome.planes.empty()) {
    err << "vgw1024: no picture: the script never opened the display\n";
    return 1;
  }
  machine::Vga vga;
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < kBank0Bytes; ++a)
      vga.set_plane_byte(p, a, outcome.planes[p * kBank0Bytes + a]);
  if (!pictures.png.empty()) {
    write_png(pictures.png, vga, kBank0Rows);
    err << "vgw1024: picture written to " << pictures.png << kRowsNote << "\n";
  }
  if (!pictures.frame.empty()) {
    write_frame(pictures.frame, vga, kBank0Rows);
    err << "vgw1024: frame written to " << pictures.frame << kRowsNote << "\n";
  }
  if (!pictures.vram.empty()) {
    write_vram(pictures.vram, vga, kBank0Bytes);
    err << "vgw1024: video memory written to " << pictures.vram
        << " (bank 0 of each plane, 64 KB each: the dosbox backend sees bank 0 alone)\n";
  }
  return 0;
}

}  // namespace

int run_script_in_dosbox(const CallScript& script, const SessionOptions& options,
                         const DosboxPictures& pictures, std::ostream& out, std::ostream& err) {
  // The emulated backend first: it finds a driver fault with the emulator's
  // own reports, and the calls DOSBox could not show.
  const Bank0Check check = check_bank0_only(script, options);
  // Tested before check.line, so a script with both problems exits with 2 for the stray access and
  // not with 1.
  const auto& records = check.session->machine().guard.records();
  if (!records.empty()) {
    err << "vgw1024: the driver touched memory it does not own (on the emulated backend):\n";
    for (const auto& r : records) {
      char line[96];
      // The address is padded to five hex digits, so 0xB800 prints as 0x0B800. snprintf bounds the
      // text to the buffer however long r.what is.
      std::snprintf(line, sizeof line, "  %s at 0x%05X, %u bytes\n", r.what.c_str(), r.address,
                    r.size);
      err << line;
    }
    return 2;
  }
  if (check.line) {
    err << script.file << ":" << *check.line << ": " << check.operation << " " << check.reason
        << ", which the dosbox backend cannot see; use the emulated backend\n";
    return 1;
  }

  DosboxJob job;
  job.call_file = compile_call_file(script, options.host_magic);
  job.free_paragraphs = options.free_paragraphs;
  // Planes are dumped when at least one picture path is set; write_pictures tests the same three
  // paths, so the two conditions must change together.
  job.planes = !pictures.png.empty() || !pictures.frame.empty() || !pictures.vram.empty();
  job.record = !pictures.record.empty();
  DosboxOptions dosbox;
  // job.image stays empty, which makes the runner load the image from this path.
  dosbox.image_path = options.image_path;
  DosboxOutcome outcome;
  try {
    // One job gives one outcome. Only DosboxError is handled here; other exceptions go on to the
    // caller.
    outcome = run_in_dosbox({job}, dosbox).at(0);
  } catch (const DosboxError& e) {
    const std::string what = e.what();
    err << "vgw1024: " << what << "\n";
    // A prefix test on the message text: a missing DOSBox is a setup problem (1), while a timeout,
    // for example, gives 2. Rewording that message in the runner would change the exit status.
    return what.rfind("dosbox is not installed", 0) == 0 ? 1 : 2;
  }
  // Printed before the tests for errors and faults, so a run that broke off still shows what the
  // host had received.
  for (const std::string& line : outcome.results) out << line << "\n";
  for (const std::string& r : outcome.reports) {
    if (r.rfind("end: ", 0) != 0 && r.rfind("fault: ", 0) != 0 && r.rfind("error: ", 0) != 0 &&
        r.rfind("refused ", 0) != 0)
      err << "vgw1024: dosbox: " << r << "\n";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", last_dosbox_seconds());
  err << "vgw1024: dosbox ran for " << seconds << " s\n";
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
    // Closing flushes the buffered bytes, so a write that fails only at the end still shows in the
    // stream state tested next. A failed open ends up there too.
    rec.close();
    if (!rec) {
      err << "vgw1024: " << pictures.record << ": cannot write\n";
      return 1;
    }
    err << "vgw1024: recording written to " << pictures.record << " (" << outcome.recording.size()
        << " bytes; vgw1024 decode turns it into a call script)\n";
  }
  // free_memory_restored has three states: the comparison is true only for a stored false, so a
  // run where memory was not compared passes.
  if (!outcome.chain_intact || outcome.free_memory_restored == false) return 2;
  return write_pictures(outcome, pictures, err);
}

}  // namespace host
