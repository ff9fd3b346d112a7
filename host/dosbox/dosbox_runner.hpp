// Runs call files with VGWHOST.EXE and the real image under Debian's DOSBox:
// a DOS, a 386 and a VGA that nobody here wrote. DOSBox runs headless (SDL's
// dummy video and audio drivers) with a configuration written for the run: an
// S3 adapter, cputype=386, the normal core, no sound devices, no EMS, XMS or
// UMBs, and an autoexec that mounts the run's directory, plays each call file
// with VGWHOST and exits. DOSBox has no mode 0x55 and no ATI ROM: the driver
// takes its VESA path there (mode 0x104 and the S3's VESA window).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// DOSBox missing, not finishing in time, or VGWHOST not starting.
class DosboxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DosboxJob {
  std::vector<uint8_t> call_file;
  // The driver image to load; empty: the one at DosboxOptions::image_path.
  std::vector<uint8_t> image;
  bool planes = true;  // dump both banks of the four planes
  // After driver_entry, leave only this many paragraphs of DOS memory free.
  std::optional<uint16_t> free_paragraphs;
  // VGWHOST loads VGWREC.EXE in the driver's place, which loads the driver
  // and records the session into DosboxOutcome::recording.
  bool record = false;
};

struct DosboxOutcome {
  std::string output;                // VGWHOST's output file, whole
  std::vector<std::string> results;  // what the host received, as `vgw1024 run` prints it
  std::vector<std::string> reports;  // VGWHOST's own lines, without "vgwhost: "
  bool finished = false;             // VGWHOST wrote its closing line
  std::optional<std::string> fault;  // "invalid opcode at SSSS:OOOO in OP (slot N), line L"
  std::optional<std::string> error;  // VGWHOST refused or failed: its reason
  bool chain_intact = false;
  std::optional<bool> free_memory_restored;  // empty when not compared
  // Planes 0 to 3, 128 KB each (bank 0, then bank 1), as the display was
  // when it was closed or the script ended; empty if it was never opened.
  std::vector<uint8_t> planes;
  // The recorder's log, for a job with `record`.
  std::vector<uint8_t> recording;

  // The report line that starts with `prefix`, or "".
  std::string report(const std::string& prefix) const;
};

struct DosboxOptions {
  std::string dosbox = "dosbox";  // the program; a name without '/' is looked up in PATH
  std::string image_path;         // default: the image this build made
  std::string host_path;          // default: the VGWHOST.EXE this build made
  std::string recorder_path;      // default: the VGWREC.EXE this build made
  double timeout_seconds = 0;     // 0: 60 s, and 20 s more for each job
  bool keep_directory = false;    // leave the run's directory for a look (also: VGW_DOSBOX_KEEP=1)
};

// The program DOSBox is started as: the VGW_DOSBOX environment variable if
// set, else `dosbox`; either is looked up in PATH. Throws DosboxError naming
// dosbox when there is none.
std::string find_dosbox(const std::string& program);

// Plays every job in one DOSBox session, in order. Throws DosboxError.
std::vector<DosboxOutcome> run_in_dosbox(const std::vector<DosboxJob>& jobs,
                                         const DosboxOptions& options = {});

// Seconds the last run_in_dosbox took, from starting DOSBox to its end.
double last_dosbox_seconds();

}  // namespace host
