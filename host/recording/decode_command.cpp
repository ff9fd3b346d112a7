/*
 * Carries out the decode command in one pass: read the arguments, load the whole recording, parse
 * it, turn it into a script and write that to a file or to standard output. Messages go to
 * standard error, so a script sent to standard output stays free of them.
 */
#include "host/recording/decode_command.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/recording/recording.hpp"
#include "host/recording/recording_script.hpp"

namespace host {

int decode_command(int argc, char** argv) {
  std::string in_path, out_path;
  // Starts at 2 because argv[1] is the command's own name. If -o is repeated, the last one counts.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o") {
      if (i + 1 >= argc) {
        std::cerr << "vgw1024: -o needs a file name\n(see vgw1024 --help)\n";
        return 1;
      }
      out_path = argv[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::cerr << "vgw1024: unknown option " << arg << "\n(see vgw1024 --help)\n";
      return 1;
    } else if (in_path.empty()) {
      in_path = arg;
    } else {
      std::cerr << "vgw1024: more than one recording given\n(see vgw1024 --help)\n";
      return 1;
    }
  }
  if (in_path.empty()) {
    std::cerr << "vgw1024: decode needs a recording: vgw1024 decode FILE -o SCRIPT\n";
    return 1;
  }
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    std::cerr << "vgw1024: " << in_path << ": cannot open\n";
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // Damage is reported in rec and not as a failure here, so the script is written first and the
  // damage is told afterwards.
  const Recording rec = parse_recording(bytes);
  const std::string script = recording_to_script(rec, in_path);
  if (out_path.empty() || out_path == "-") {
    std::cout << script;
  } else {
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << script;
    // Closed before the test so that an error in the final flush is noticed too.
    out.close();
    if (!out) {
      std::cerr << "vgw1024: " << out_path << ": cannot write\n";
      return 1;
    }
  }
  if (rec.damage_offset) {
    std::cerr << "vgw1024: " << in_path << ": stopped at byte offset " << *rec.damage_offset << ": "
              << rec.damage << "; the script holds the " << rec.calls.size()
              << " calls before it\n";
    return 1;
  }
  if (!out_path.empty() && out_path != "-")
    std::cerr << "vgw1024: " << rec.calls.size() << " calls decoded to " << out_path << "\n";
  return 0;
}

}  // namespace host
