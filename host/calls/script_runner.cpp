/*
 * Plays a script's statements in order on a session and prints what comes back. Data statements
 * put bytes into the host's memory and note the far address under the block's name; later peeks
 * and pointer arguments look the address up there, so the parser's rule of definition before use
 * matters here too. Around a call the order is trace, counter snapshot, the call, picture, hook,
 * result, statistics. read_back_screen works on the same session by calling read_rows itself and
 * copying the rows out.
 */
#include "host/calls/script_runner.hpp"

#include <cstdio>
#include <map>
#include <string>

namespace host {

namespace {

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The separator goes before every byte but the first: 1 and 255 print as "01 ff". Four
    // characters hold a blank, two digits and the terminator.
    std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
    s += buf;
  }
  return s;
}

std::string far_text(uint16_t segment, uint16_t offset) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", segment, offset);
  return buf;
}

// One call's line of --stats: what it cost the emulator and the adapter.
void print_stats(std::ostream& out, const std::string& name, const Session& session,
                 const CallResult& r, const machine::VgaCounters& before,
                 const machine::VgaCounters& after) {
  out << "  stats " << name << ":";
  // The instruction, clock and stack figures are printed for the emulated backend alone; the
  // traffic counts below are printed for any session.
  if (session.kind() == BackendKind::emulated) {
    out << " instructions " << r.instructions << ", 386 clocks " << r.clocks << ", stack bytes "
        << r.stack_bytes << ",";
    if (r.interrupts != 0 || r.longest_if_clear != 0) {
      out << " interrupts " << r.interrupts << ", longest run with IF clear " << r.longest_if_clear
          << ",";
    }
  }
  // The counters run on from call to call, so a call's share is the difference of two snapshots.
  out << " window reads " << after.window_reads - before.window_reads << ", window writes "
      << after.window_writes - before.window_writes << ", port writes "
      << after.port_writes - before.port_writes << ", bank writes "
      << after.bank_register_writes - before.bank_register_writes;
  // A VESA card's bank switches are window placements by its BIOS.
  if (session.machine().vga.vesa()) out << ", window moves " << after.window_moves - before.window_moves;
  out << "\n";
}

// 768 rows are exactly six bands of 128, so the last band ends on the last row. A band of 128 rows
// of 128 bytes is 16384 bytes.
constexpr uint16_t kScreenRows = 768;
constexpr uint16_t kBandRows = 128;  // what the 16 KB ScratchBuffer holds
constexpr uint16_t kBitmapRowBytes = 128;

}  // namespace

void run_call_script(const CallScript& script, Session& session, const RunOptions& options,
                     std::ostream& out) {
  std::map<std::string, hw::FarPtr> blocks;
  // A reference to the live counters: it shows new values after each call, while the copies named
  // `before` stay as they were.
  machine::VgaCounters& counters = session.machine().vga.counters();
  for (const Statement& st : script.statements) {
    switch (st.kind) {
      case Statement::Kind::data:
        try {
          // FarPtr takes the offset first, the reverse of SEG:OFF in the script.
          blocks[st.name] = st.fixed ? session.place_at(hw::FarPtr{st.at_offset, st.at_segment}, st.bytes, st.name)
                                     : session.place(st.bytes, st.name);
        } catch (const std::exception& e) {
          // Whatever the session throws while placing becomes a ScriptError, which adds the file
          // and line.
          throw ScriptError(script.file, st.line, e.what());
        }
        break;
      case Statement::Kind::peek:
        out << st.name << ": " << hex_bytes(session.read(blocks.at(st.name), st.count)) << "\n";
        break;
      case Statement::Kind::peekptr: {
        const hw::FarPtr at = blocks.at(st.name);
        // A far pointer lies in memory as its offset word, then its segment word two bytes on.
        // Bytes 34 12 00 A0 give A000:1234.
        const uint16_t offset = session.read_word(at);
        const uint16_t segment =
            session.read_word(hw::FarPtr{static_cast<uint16_t>(at.offset + 2), at.segment});
        out << st.name << " -> " << far_text(segment, offset) << ": "
            << hex_bytes(session.read(hw::FarPtr{offset, segment}, st.count)) << "\n";
        break;
      }
      case Statement::Kind::call: {
        std::vector<uint16_t> words;
        for (const ScriptArg& a : st.args) {
          if (a.is_pointer) {
            const hw::FarPtr p = blocks.at(a.data_name);
            // Segment before offset, the order in which a script would write the two words by
            // hand.
            words.push_back(p.segment);
            words.push_back(static_cast<uint16_t>(p.offset + a.offset));
          } else {
            words.push_back(a.value);
          }
        }
        if (options.trace) {
          out << "> " << st.name;
          // far_text(0, 0x81) is "0000:0081"; dropping five characters leaves "0081".
          for (uint16_t w : words) out << " " << far_text(0, w).substr(5);
          out << "\n";
        }
        const machine::VgaCounters before = counters;
        CallResult r;
        try {
          r = session.call(st.operation.slot, words);
        } catch (const DriverFault& fault) {
          // Rethrown as the same type, so callers can still tell a driver fault from a script
          // error.
          throw DriverFault(script.file + ":" + std::to_string(st.line) + ": " + fault.what());
        }
        if (options.frames) {
          std::string label = script.file + ":" + std::to_string(st.line) + "  " + st.name;
          for (uint16_t w : words) {
            label += ' ';
            // Labels show words as signed numbers, so 0xFFFB reads -5 here and FFFB in the trace.
            label += std::to_string(static_cast<int16_t>(w));
          }
          options.frames->after_call(session.machine().vga, label);
        }
        if (options.after_call) options.after_call(st);
        if (st.operation.result == ResultKind::far_pointer) {
          // A far pointer comes back with its segment in DX and its offset in AX.
          out << st.name << " -> " << far_text(r.dx, r.ax) << "\n";
        } else if (st.operation.result != ResultKind::none) {
          out << st.name << " -> " << result_value(st.operation, r.ax, r.dx) << "\n";
        }
        if (options.stats) print_stats(out, st.name, session, r, before, counters);
        break;
      }
    }
  }
  // Reached when the whole script has played; an exception above skips it.
  if (options.frames) options.frames->finish(session.machine().vga);
}

std::vector<uint8_t> read_back_screen(Session& session, const RunOptions& options, std::ostream& out) {
  // Six bytes for three words: offset, segment and bytes per row. One descriptor serves all six
  // calls and is read again after each.
  const hw::FarPtr descriptor = session.place_zero(6, "hardcopy descriptor");
  const machine::VgaCounters& counters = session.machine().vga.counters();
  std::vector<uint8_t> bitmap;
  bitmap.reserve(size_t{kScreenRows} * kBitmapRowBytes);
  // Starts run 0, 128, up to 640. The sum is computed as int, hence the cast back.
  for (uint16_t start = 0; start < kScreenRows; start = static_cast<uint16_t>(start + kBandRows)) {
    const machine::VgaCounters before = counters;
    const CallResult r =
        session.call("read_rows", {start, kBandRows, descriptor.segment, descriptor.offset});
    if (options.stats) {
      print_stats(out, "read_rows " + std::to_string(start) + " (hardcopy)", session, r, before,
                  counters);
    }
    const uint16_t offset = session.read_word(descriptor);
    const uint16_t segment =
        session.read_word(hw::FarPtr{static_cast<uint16_t>(descriptor.offset + 2), descriptor.segment});
    const uint16_t row_bytes =
        session.read_word(hw::FarPtr{static_cast<uint16_t>(descriptor.offset + 4), descriptor.segment});
    if (segment == 0) {
      throw std::runtime_error(
          "hardcopy: the driver has no ScratchBuffer to read the screen into (the script must "
          "leave the display open)");
    }
    for (uint16_t row = 0; row < kBandRows; ++row) {
      // Rows are row_bytes apart, as the descriptor says, but 128 bytes are taken from each. With
      // a spacing of 128, row 3 starts 384 bytes after the band's offset.
      const std::vector<uint8_t> bytes = session.read(
          hw::FarPtr{static_cast<uint16_t>(offset + row * row_bytes), segment}, kBitmapRowBytes);
      bitmap.insert(bitmap.end(), bytes.begin(), bytes.end());
    }
  }
  return bitmap;
}

}  // namespace host
