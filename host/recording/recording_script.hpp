// A recording as a call script: a data block for every region the calls
// pointed to, named after the first call that used it, each call with the
// words the host pushed (its far pointers as @NAME), and a comment with what
// the host got back.
#pragma once

#include <string>

#include "host/recording/recording.hpp"

namespace host {

// `source` names the recording in the script's opening comment.
std::string recording_to_script(const Recording& recording, const std::string& source);

}  // namespace host
