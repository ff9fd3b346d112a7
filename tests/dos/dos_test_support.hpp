// Helpers of the DOS host's tests: generated call scripts,
// copies of the image with planted code, and the vgw1024 command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dostest {

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A call script of a few hundred calls over the operations the driver has,
// whose window always maps inside screen rows 0 to 505 (`whole_screen`: the
// whole screen): random colours, modes, views and scales, lines, rectangles,
// text in both fonts, blits, grids, point lists and read-back of rows 0 to
// 511 (any rows), with the whole screen also the cursor and the saved
// region; hostile values among ordinary ones. Ends with close_display when
// `close` is set.
std::string generated_script(uint32_t seed, bool close, bool whole_screen = false);

// The image file with `code` planted in the unused return stubs at image
// offset 0x57, and slot `slot` of the FunctionTable pointed at it. With
// `then_enter` the planted code goes on to the slot's own entry.
std::vector<uint8_t> image_with_planted_slot(unsigned slot, const std::vector<uint8_t>& code,
                                             bool then_enter);

std::vector<uint8_t> image_file();

struct CommandRun {
  int status;
  std::string output;  // standard output and standard error together
};
// Runs vgw1024 with the arguments; `environment` (NAME=value ...) goes before
// it. Without `with_errors` the output is standard output alone.
CommandRun run_command(const std::string& arguments, const std::string& environment = "",
                       bool with_errors = true);

}  // namespace dostest
