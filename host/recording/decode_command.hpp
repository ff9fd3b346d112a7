// vgw1024 decode FILE [-o SCRIPT]: a recording VGWREC.EXE made, as a call script.
#pragma once

namespace host {

// argv[1] is "decode". Returns the exit status: 0 for a whole recording, 1
// for a bad command line, a file that cannot be read or written, or a
// damaged recording (whose script still holds every call up to the damage).
int decode_command(int argc, char** argv);

}  // namespace host
