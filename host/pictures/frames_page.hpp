// DIR/index.html beside the frames of --frames: one page that shows the
// frames in turn with the script line and the call of each, stepped with the
// arrow keys, a slider and a play button. It refers to the frames by their
// file names and needs nothing from the network.
#pragma once

#include <string>
#include <vector>

namespace host {

struct FramePageEntry {
  std::string file;   // frame-00001.png
  std::string where;  // the script's file and line
  std::string call;   // the call and its words
};

// Throws std::runtime_error when the page cannot be written.
void write_frames_page(const std::string& dir, const std::vector<FramePageEntry>& frames);

}  // namespace host
