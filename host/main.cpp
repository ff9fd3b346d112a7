// vgw1024: plays a host's calls to the driver and shows the screen.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "host/call_script.hpp"
#include "host/picture.hpp"
#include "host/script_runner.hpp"
#include "host/session.hpp"

namespace {

constexpr const char* kUsage = R"(usage: vgw1024 run SCRIPT [options]
       vgw1024 --help

Plays the call script SCRIPT on the driver, as a host program would: loads the
image, calls driver_entry, then makes each call of the script in turn, printing
the results the host receives.

options:
  --backend emulated|native  the real image in the emulator (default), or the native build
  --png FILE                 write the screen as a 1024 x 768 PNG, standard VGA palette
  --frame FILE               write the screen as 786,432 colour values, rows top to bottom
  --vram FILE                write the four planes of video memory, 128 KB each, plane 0 first
  --stats                    print per call: instructions, 80386 clocks without wait states
                             and the deepest private-stack use (emulated), window reads and
                             writes, port writes and bank-register writes
  --trace                    print each call and its argument words before it runs
  --frames DIR               write DIR/frame-00001.png, ... : the screen after every call that
                             changed it, and DIR/frames.txt naming each frame's call; frames
                             of an earlier run in DIR are removed first
  --frames-every N           with --frames: a frame after every Nth call instead, and the last
  --magic N                  host_magic passed to driver_entry (default 0xA55A)
  --free-paragraphs N        leave only N paragraphs of DOS memory free after driver_entry
  --load-paragraph N         load the image at paragraph N
  --image-block N            load the image into a DOS block of N paragraphs, so that the
                             rest of memory lies where it does for an image of any size
  --image FILE               the driver image (default: the one this build made)

exit status: 0 success, 1 a bad command line or script, 2 a driver fault.

script statements, one a line ('#' starts a comment):
  data NAME bytes 0x81 0xFF ...     data NAME words 100 -5 0x10 ...
  data NAME cstr "text"             data NAME counted "text"
  data NAME zero N                  OPERATION ARG ...
  peek NAME COUNT                   peekptr NAME COUNT
An argument is an integer (decimal, negative, or 0x hex, modulo 65536) or @NAME,
the far pointer to a data block as two words, segment first (@NAME+N: N bytes in).
)";

int usage_error(const std::string& message) {
  std::cerr << "vgw1024: " << message << "\n(see vgw1024 --help)\n";
  return 1;
}

std::optional<uint16_t> number(const std::string& text) {
  try {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 0);
    if (used != text.size() || v > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 2 || std::strcmp(argv[1], "run") != 0) return usage_error("expected 'run SCRIPT'");

  host::SessionOptions session_options;
  host::RunOptions run_options;
  std::string script_path, png, frame, vram, frames_dir;
  uint16_t frames_every = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)what;
      return std::string(argv[++i]);
    };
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
      if (v == "emulated") session_options.backend = host::BackendKind::emulated;
      else if (v == "native") session_options.backend = host::BackendKind::native;
      else return usage_error("--backend takes emulated or native");
    } else if (arg == "--png" || arg == "--frame" || arg == "--vram" || arg == "--image") {
      const std::optional<std::string> v = value("file");
      if (!v) return usage_error(arg + " needs a file name");
      (arg == "--png" ? png : arg == "--frame" ? frame : arg == "--vram" ? vram
                                                                         : session_options.image_path) = *v;
    } else if (arg == "--frames") {
      const std::optional<std::string> v = value("directory");
      if (!v || v->empty()) return usage_error("--frames needs a directory");
      frames_dir = *v;
    } else if (arg == "--frames-every") {
      if (!numeric(frames_every) || frames_every == 0)
        return usage_error("--frames-every takes a number of calls from 1 to 65535");
    } else if (arg == "--stats") {
      run_options.stats = true;
    } else if (arg == "--trace") {
      run_options.trace = true;
    } else if (arg == "--magic") {
      if (!numeric(session_options.host_magic)) return usage_error("--magic takes a 16-bit number");
    } else if (arg == "--free-paragraphs") {
      uint16_t n;
      if (!numeric(n)) return usage_error("--free-paragraphs takes a 16-bit number");
      session_options.free_paragraphs = n;
    } else if (arg == "--image-block") {
      uint16_t n;
      if (!numeric(n)) return usage_error("--image-block takes a 16-bit number");
      session_options.image_block_paragraphs = n;
    } else if (arg == "--load-paragraph") {
      if (!numeric(session_options.load_paragraph))
        return usage_error("--load-paragraph takes a 16-bit number");
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else if (script_path.empty()) {
      script_path = arg;
    } else {
      return usage_error("more than one script given");
    }
  }
  if (script_path.empty()) return usage_error("no script given");
  if (frames_every != 0 && frames_dir.empty()) return usage_error("--frames-every needs --frames DIR");

  try {
    const host::CallScript script = host::read_call_script(script_path);
    host::Session session(session_options);
    std::cout << "driver_entry -> " << session.entry_result() << "\n";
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
    const auto& records = session.machine().guard.records();
    if (!records.empty()) {
      std::cerr << "vgw1024: the driver touched memory it does not own:\n";
      for (const auto& r : records) {
        std::fprintf(stderr, "  %s at 0x%05X, %u bytes\n", r.what.c_str(), r.address, r.size);
      }
      return 2;
    }
    const machine::Vga& vga = session.machine().vga;
    if (!png.empty()) host::write_png(png, vga), std::cerr << "vgw1024: picture written to " << png << "\n";
    if (!frame.empty()) host::write_frame(frame, vga), std::cerr << "vgw1024: frame written to " << frame << "\n";
    if (!vram.empty()) host::write_vram(vram, vga), std::cerr << "vgw1024: video memory written to " << vram << "\n";
  } catch (const host::ScriptError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const host::DriverFault& e) {
    std::cerr << "driver fault: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vgw1024: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
