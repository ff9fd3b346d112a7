// vgw1024: plays a host's calls to the driver and shows the screen.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/calls/call_file.hpp"
#include "host/calls/call_script.hpp"
#include "host/recording/decode_command.hpp"
#include "host/dosbox/dosbox_command.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/backends/mz_file.hpp"
#include "host/pictures/picture.hpp"
#include "host/calls/printable.hpp"
#include "host/calls/script_runner.hpp"
#include "host/backends/session.hpp"

namespace {

// A raw string, printed as it stands by --help; quotes need no escape, but a closing parenthesis
// directly followed by a quote would end it. The defaults and ranges named here are repeated by
// hand from the parsing code below, such as 0xA55A in compile_command, so both must change
// together.
constexpr const char* kUsage = R"(usage: vgw1024 run SCRIPT [options]
       vgw1024 compile SCRIPT -o FILE [--magic N]
       vgw1024 decode RECORDING [-o SCRIPT]
       vgw1024 --help
       vgw1024 --version

Plays the call script SCRIPT on the driver, as a host program would: loads the
image, calls driver_entry, then makes each call of the script in turn, printing
the results the host receives. SCRIPT '-' reads the script from standard input.

compile writes the call file that VGWHOST.EXE plays on DOS:
  VGWHOST VGW1024.EXE FILE [/out FILE] [/planes FILE] [/pause] [/commit] [/clear] [/free N]
With --backend dosbox, --free-paragraphs, --magic, --image and --record apply; the
driver takes its VESA path under DOSBox, and the pictures hold the whole screen.

decode turns a recording VGWREC.EXE made into a call script (to standard
output without -o); a damaged recording gives the calls up to the damage and
exit status 1.

options:
  --backend emulated|native|dosbox
                             the real image in the emulator (default), the native build,
                             or the real image with VGWHOST.EXE under DOSBox
  --adapter ati|vesa[:GRAN[:WINDOWS]]
                             the display adapter (emulated and native backends): the ATI VGA
                             Wonder (default), or a card with a VESA BIOS offering mode 0x104
                             through a window of GRAN KB granularity (default 64), one window
                             (default) or 2: a readable window A and a writable window B
  --png FILE                 write the screen as a 1024 x 768 PNG, standard VGA palette
  --frame FILE               write the screen as 786,432 colour values, rows top to bottom
  --vram FILE                write the four planes of video memory, 128 KB each, plane 0 first
  --hardcopy FILE            after the script, read the screen back through read_rows in bands
                             of 128 rows, as a host's hardcopy does, and write the page as a
                             1-bit PNG: black where a pixel's colour is not 0, on white
  --stats                    print per call: instructions, 80386 clocks without wait states
                             and the deepest private-stack use (emulated), window reads and
                             writes, port writes and bank-register writes (on a VESA card
                             also the window moves)
  --trace                    print each call and its argument words before it runs
  --frames DIR               write DIR/frame-00001.png, ... : the screen after every call that
                             changed it, DIR/frames.txt naming each frame's call, and
                             DIR/index.html, a page to step through them; frames of an
                             earlier run in DIR are removed first
  --frames-every N           with --frames: a frame after every Nth call instead, and the last
  --interrupts N             emulated: a hardware interrupt after every N instructions of the
                             driver (1 to 65535), taken while IF is set, whose handler runs on
                             the stack it finds
  --interrupt-stack BYTES    with --interrupts: the bytes the handler pushes there (even, 4 to
                             2048; default 512)
  --magic N                  host_magic passed to driver_entry (default 0xA55A)
  --free-paragraphs N        leave only N paragraphs of DOS memory free after driver_entry
  --load-paragraph N         load the image at paragraph N
  --image-block N            load the image into a DOS block of N paragraphs, so that the
                             rest of memory lies where it does for an image of any size
  --image FILE               the driver image (default: the one this build made)
  --record FILE              the host loads VGWREC.EXE in the driver's place, which loads the
                             driver, passes every call on and records the session into FILE
                             (emulated and dosbox backends)

exit status: 0 success, 1 a bad command line or script, 2 a driver fault.

script statements, one a line ('#' starts a comment):
  data NAME bytes 0x81 0xFF ...     data NAME words 100 -5 0x10 ...
  data NAME cstr "text"             data NAME counted "text"
  data NAME zero N                  OPERATION ARG ...
  peek NAME COUNT                   peekptr NAME COUNT
  data NAME at SEG:OFF KIND ...     any kind of data, placed at that far address
An argument is an integer from -32768 to 65535 (decimal, negative, or 0x hex; a
negative one as its two's complement) or @NAME, the far pointer to a data block
as two words, segment first (@NAME+N: N bytes in). The values of words take the
same range, those of bytes -128 to 255.
)";

// Returns the exit status for a bad command line, so callers can report and leave in one return
// statement. The message can contain words from the command line, which is why it passes through
// printable.
int usage_error(const std::string& message) {
  std::cerr << "vgw1024: " << host::printable(message) << "\n(see vgw1024 --help)\n";
  return 1;
}

// vgw1024 --version: the version, the image this build made and its size,
// and the backends this machine can run.
int version_command() {
  std::cout << "vgw1024 " << VGW_VERSION << "\n";
  // An unreadable image sets this to 1 but does not stop the command, so the list of backends is
  // still printed.
  int status = 0;
  try {
    const host::MzFile image = host::MzFile::read(VGW_IMAGE_PATH);
    std::cout << "image: " << VGW_IMAGE_PATH << ", " << image.load_paragraphs() << " paragraphs\n";
  } catch (const std::exception& e) {
    std::cout << "image: " << host::printable(e.what()) << "\n";
    status = 1;
  }
  std::string backends = "emulated, native";
  try {
    // find_dosbox throws when there is no program to start. The right side is built in full before
    // anything is appended, so after a throw the list still reads "emulated, native". The status
    // stays as it was: DOSBox is optional.
    backends += ", dosbox (" + host::find_dosbox("dosbox") + ")";
  } catch (const std::exception&) {
    // DOSBox is not installed: the dosbox backend is not available here.
  }
  std::cout << "backends: " << host::printable(backends) << "\n";
  return status;
}

// Parses a whole word as a number from 0 to 65535 and returns nothing for other input. Base 0 lets
// the prefix choose: "16" and "0x10" both give 16, and a leading zero means octal, so "010" gives
// 8. An empty word or one without digits makes stoul throw, which also ends as nothing.
std::optional<uint16_t> number(const std::string& text) {
  try {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 0);
    // stoul stops at the first character it cannot use, so "12k" leaves used at 2 of 3 and is
    // refused. "70000" fails the range test, and so does "-1", which stoul wraps to a huge
    // unsigned value.
    if (used != text.size() || v > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// vgw1024 compile SCRIPT -o FILE [--magic N]
int compile_command(int argc, char** argv) {
  std::string script_path, out_path;
  uint16_t magic = 0xA55A;
  // Starts at 2 because argv[1] is the word compile itself. Options and the script may come in
  // either order, so missing ones can only be noticed after the loop.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" || arg == "--magic") {
      // Tested before the index moves on, so argv is not read past its last argument.
      if (i + 1 >= argc) return usage_error(arg + " needs a value");
      const std::string v = argv[++i];
      if (arg == "-o") {
        out_path = v;
      } else if (const std::optional<uint16_t> n = number(v)) {
        magic = *n;
      } else {
        return usage_error("--magic takes a 16-bit number");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else if (script_path.empty()) {
      // A lone "-" arrives here as well, because the option test wants more than one character; it
      // is the name for standard input.
      script_path = arg;
    } else {
      return usage_error("more than one script given");
    }
  }
  if (script_path.empty()) return usage_error("no script given");
  if (out_path.empty()) return usage_error("compile needs -o FILE");
  try {
    // The script is read and compiled completely in memory before the output path is used, so a
    // script error leaves an existing call file as it was.
    const std::vector<uint8_t> bytes =
        host::compile_call_file(host::read_call_script(script_path), magic);
    host::write_call_file(out_path, bytes);
    std::cerr << "vgw1024: call file written to " << host::printable(out_path) << " (" << bytes.size()
              << " bytes)\n";
  } catch (const host::ScriptError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "vgw1024: " << host::printable(e.what()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Handles the other commands first, then parses the options of run, checks the combinations and
// plays the script on the chosen backend. Bad combinations are refused before the script is read
// or a driver is loaded.
int main(int argc, char** argv) {
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
    if (argc > 2) return usage_error("--version takes no arguments");
    return version_command();
  }
  if (argc >= 2 && !std::strcmp(argv[1], "compile")) return compile_command(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "decode")) return host::decode_command(argc, argv);
  if (argc < 2 || std::strcmp(argv[1], "run") != 0) return usage_error("expected 'run SCRIPT'");

  host::SessionOptions session_options;
  host::RunOptions run_options;
  std::string script_path, png, frame, vram, hardcopy, frames_dir, record;
  // Zero stands for an option not given, which with --frames means a frame after each call that
  // changed the screen. The parser refuses a typed 0, so the two cannot be confused.
  uint16_t frames_every = 0;
  bool interrupt_stack_given = false;
  bool dosbox = false;
  // Holds the name of the latest such option, for the message, and is empty if there was none. It
  // is judged only after the loop, because --backend dosbox may follow the option it conflicts
  // with.
  std::string not_for_dosbox;  // an option the dosbox backend cannot honour
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next word and advances the loop's own index through the reference capture, so the
    // loop does not see that word again as an option or script. It returns nothing at the end of
    // the line.
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)what;
      return std::string(argv[++i]);
    };
    // Writes to out only after a successful parse. Callers can therefore pass a variable that
    // holds a default, or an uninitialised one, as long as they read it only after a true result.
    auto numeric = [&](uint16_t& out) -> bool {
      const std::optional<std::string> v = value("number");
      if (!v) return false;
      const std::optional<uint16_t> n = number(*v);
      if (!n) return false;
      out = *n;
      return true;
    };
    if (arg == "--backend") {
      const std::optional<std::string> v = value("backend");
      // An empty optional equals none of these strings, so a missing value falls through to the
      // same usage error as an unknown backend. DOSBox is a separate flag and leaves
      // session_options.backend unchanged.
      if (v == "emulated") session_options.backend = host::BackendKind::emulated;
      else if (v == "native") session_options.backend = host::BackendKind::native;
      else if (v == "dosbox") dosbox = true;
      else return usage_error("--backend takes emulated, native or dosbox");
    } else if (arg == "--adapter") {
      const std::optional<std::string> v = value("adapter");
      // parse_adapter runs only if there is a value; a missing and a malformed one both end as an
      // empty optional and share one message.
      const std::optional<machine::AdapterConfig> a = v ? machine::parse_adapter(*v) : std::nullopt;
      if (!a) return usage_error("--adapter takes ati, vesa, vesa:GRAN or vesa:GRAN:WINDOWS (WINDOWS 1 or 2)");
      session_options.adapter = *a;
      not_for_dosbox = arg;
    } else if (arg == "--png" || arg == "--frame" || arg == "--vram" || arg == "--hardcopy" ||
               arg == "--image") {
      const std::optional<std::string> v = value("file");
      // The conditional chain below selects the variable itself, not a copy, so the assignment
      // stores into it. Its last branch is the image path: an option added to the condition above
      // but not to the chain would overwrite that.
      if (!v) return usage_error(arg + " needs a file name");
      (arg == "--png"        ? png
       : arg == "--frame"    ? frame
       : arg == "--vram"     ? vram
       : arg == "--hardcopy" ? hardcopy
                             : session_options.image_path) = *v;
    } else if (arg == "--record") {
      const std::optional<std::string> v = value("file");
      // An empty name is refused because an empty record string later means that no recording was
      // asked for.
      if (!v || v->empty()) return usage_error("--record needs a file name");
      record = *v;
    } else if (arg == "--frames") {
      const std::optional<std::string> v = value("directory");
      if (!v || v->empty()) return usage_error("--frames needs a directory");
      frames_dir = *v;
    } else if (arg == "--frames-every") {
      // The order matters: numeric has to store the number before it can be compared with 0.
      if (!numeric(frames_every) || frames_every == 0)
        return usage_error("--frames-every takes a number of calls from 1 to 65535");
    } else if (arg == "--stats") {
      run_options.stats = true;
      not_for_dosbox = arg;
    } else if (arg == "--trace") {
      run_options.trace = true;
      not_for_dosbox = arg;
    } else if (arg == "--interrupts") {
      uint16_t n;
      // n has no initial value; the short circuit keeps it from being read when numeric fails.
      // Zero is refused because it stands for no interrupts in the checks after the loop.
      if (!numeric(n) || n == 0) return usage_error("--interrupts takes a number of instructions from 1 to 65535");
      session_options.interrupts.every = n;
      not_for_dosbox = arg;
    } else if (arg == "--interrupt-stack") {
      uint16_t n;
      if (!numeric(n) || !host::valid_interrupt_stack_bytes(n))
        return usage_error("--interrupt-stack takes an even number of bytes from 4 to 2048");
      session_options.interrupts.stack_bytes = n;
      // stack_bytes has a default, so its value cannot tell whether the option was typed. The flag
      // lets the check after the loop demand --interrupts with it.
      interrupt_stack_given = true;
    } else if (arg == "--magic") {
      if (!numeric(session_options.host_magic)) return usage_error("--magic takes a 16-bit number");
    } else if (arg == "--free-paragraphs") {
      uint16_t n;
      if (!numeric(n)) return usage_error("--free-paragraphs takes a 16-bit number");
      // Unlike --interrupts, this accepts 0. It is not marked as unfit for DOSBox, since
      // run_script_in_dosbox passes the value on in its job.
      session_options.free_paragraphs = n;
    } else if (arg == "--image-block") {
      uint16_t n;
      if (!numeric(n)) return usage_error("--image-block takes a 16-bit number");
      session_options.image_block_paragraphs = n;
      not_for_dosbox = arg;
    } else if (arg == "--load-paragraph") {
      if (!numeric(session_options.load_paragraph))
        return usage_error("--load-paragraph takes a 16-bit number");
      not_for_dosbox = arg;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else if (script_path.empty()) {
      script_path = arg;
    } else {
      return usage_error("more than one script given");
    }
  }
  if (script_path.empty()) return usage_error("no script given");
  // Options that need each other are checked here and not in the loop, so they may be given in
  // either order.
  if (frames_every != 0 && frames_dir.empty()) return usage_error("--frames-every needs --frames DIR");
  if (interrupt_stack_given && session_options.interrupts.every == 0)
    return usage_error("--interrupt-stack needs --interrupts N");
  // With DOSBox chosen this test stands aside, and the later one names the conflict: "--interrupts
  // 100 --backend native" is told it needs the emulated backend, "--interrupts 100 --backend
  // dosbox" that the option is not available there.
  if (session_options.interrupts.every != 0 && session_options.backend != host::BackendKind::emulated && !dosbox)
    return usage_error("--interrupts needs the emulated backend");
  // These two may replace a name stored in the loop. One message names one option, so with both
  // --frames and --hardcopy it is --hardcopy that gets reported.
  if (!frames_dir.empty() && dosbox) not_for_dosbox = "--frames";
  if (!hardcopy.empty() && dosbox) not_for_dosbox = "--hardcopy";
  if (!record.empty() && session_options.backend == host::BackendKind::native && !dosbox)
    return usage_error("--record needs the emulated or dosbox backend: the native build has no "
                       "image for the recorder to stand in for");
  if (dosbox && !not_for_dosbox.empty()) {
    return usage_error(not_for_dosbox + " is not available with --backend dosbox");
  }

  try {
    // Read before a session exists, so a mistake in the script is reported without loading the
    // driver.
    const host::CallScript script = host::read_call_script(script_path);
    if (dosbox) {
      // The braces fill DosboxPictures by position, and all four are strings: a changed order
      // would still compile but write to the wrong files. This path has its own exit status and
      // uses nothing of the session code below.
      return host::run_script_in_dosbox(script, session_options, {png, frame, vram, record},
                                        std::cout, std::cerr);
    }
    // Has to come before the Session is constructed, because the session is built from these
    // options.
    if (!record.empty()) host::stand_in_recorder(session_options, record);
    host::Session session(session_options);
    if (!record.empty() && !session.machine().dos.output().empty())
      std::cerr << "vgw1024: DOS printed: " << session.machine().dos.output();
    std::cout << "driver_entry -> " << session.entry_result() << "\n";
    // Declared outside the if because run_options keeps a pointer into it, which must stay valid
    // while the script runs. It also follows session, whose display it is given, so it is
    // destroyed first.
    std::optional<host::FrameRecorder> frames;
    if (!frames_dir.empty()) {
      frames.emplace(frames_dir, frames_every, session.machine().vga);
      run_options.frames = &*frames;
    }
    host::run_call_script(script, session, run_options, std::cout);
    if (frames) {
      std::cerr << "vgw1024: " << frames->frames() << " frames written to " << frames->dir()
                << " (frames.txt names the call of each)\n";
    }
    std::vector<uint8_t> page;
    // The read-back makes driver calls of its own, so it comes before the guard records are
    // examined: a stray access during it counts as well. The page is kept in memory and written
    // only if the run passes.
    if (!hardcopy.empty()) page = host::read_back_screen(session, run_options, std::cout);
    const auto& records = session.machine().guard.records();
    if (!records.empty()) {
      std::cerr << "vgw1024: the driver touched memory it does not own:\n";
      for (const auto& r : records) {
        std::fprintf(stderr, "  %s at 0x%05X, %u bytes\n", r.what.c_str(), r.address, r.size);
      }
      // Leaves before the picture files are written, so a run with stray accesses produces none of
      // them. Frames from --frames are already on disk by then.
      return 2;
    }
    const machine::Vga& vga = session.machine().vga;
    // The comma operator finishes the write before the message is printed, and both belong to the
    // if. A writer that throws therefore skips its message and goes to the handlers below.
    if (!png.empty()) host::write_png(png, vga), std::cerr << "vgw1024: picture written to " << png << "\n";
    if (!frame.empty()) host::write_frame(frame, vga), std::cerr << "vgw1024: frame written to " << frame << "\n";
    if (!vram.empty()) host::write_vram(vram, vga), std::cerr << "vgw1024: video memory written to " << vram << "\n";
    if (!hardcopy.empty()) {
      host::write_page_png(hardcopy, page);
      std::cerr << "vgw1024: hardcopy written to " << hardcopy << "\n";
    }
  } catch (const host::ScriptError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const host::DriverFault& e) {
    // A fault of the driver gives 2, which lets a calling program tell it from a bad script or a
    // failed file, both 1.
    std::cerr << "driver fault: " << host::printable(e.what()) << "\n";
    return 2;
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one must stay last; placed earlier, it would
    // take the exceptions derived from std::exception away from the handlers above.
    std::cerr << "vgw1024: " << host::printable(e.what()) << "\n";
    return 1;
  }
  return 0;
}
