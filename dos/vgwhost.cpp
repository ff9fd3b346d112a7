// VGWHOST: a DOS host for the driver. Loads a driver image with DOS's own
// overlay loader, calls driver_entry, plays a call file and writes what the
// host received, then checks DOS's memory.
//
//   VGWHOST IMAGE CALLFILE [/out FILE] [/planes FILE] [/pause] [/commit] [/clear] [/free N]
//
// The results go to /out FILE (default: CALLFILE with the extension .OUT), in
// the form `vgw1024 run` prints them, followed by VGWHOST's own reports, each
// line beginning "vgwhost: ", among them the mode the driver chose at each
// open_display (mode 0x55, or VESA mode 0x104). /planes FILE writes both
// banks of the four planes as they are when the display is closed or the
// script ends. /pause waits for a key before the text mode comes back. /commit puts
// the output on disk before each call (closing and reopening the file), so
// that it shows the last call made should the driver hang. /free N leaves
// only N paragraphs of DOS memory free, in one block at the top, after
// driver_entry: the driver's allocations can then fail. /clear clears all of
// video memory before the script, as on an adapter just switched on, so that
// call files played one after another in one session start alike.
#include <stdint.h>

#include "dos/call_file_format.h"
#include "dos/dos_api.hpp"
#include "dos/host_asm.hpp"
#include "dos/image_check.hpp"
#include "dos/memory_check.hpp"
#include "dos/text_file.hpp"
#include "dos/video.hpp"

// The C++ ABI calls this when a pure virtual function is reached. It must not return, so it stops
// here.
extern "C" void __cxa_pure_virtual() {
  for (;;) {
  }
}

namespace {

using dos::OutFile;

// Slots read from a call file must be below this. The value itself serves in g_call.slot as the
// mark for driver_entry, which has no slot.
constexpr uint8_t kSlotCount = 52;
// The four calls that take or release the driver's memory have the lowest numbers, so `slot <=
// kSlotFreeBuffers` picks them out.
constexpr uint8_t kSlotOpenDisplay = 0, kSlotCloseDisplay = 1, kSlotAllocBuffers = 2,
                  kSlotFreeBuffers = 3;
constexpr uint8_t kNoSlot = 0xFF;
constexpr uint16_t kDataParagraphs = 0x1000;  // the host's data segment: 64 KB
constexpr uint8_t kTextMode = 3;
constexpr uint8_t kStatusOk = 0, kStatusBadUse = 1, kStatusFault = 2;

// Includes the terminating zero: a path has at most 79 characters.
constexpr uint16_t kPathMax = 80;

// An empty path means that the option was not given; the code tests the first character.
struct Options {
  char image[kPathMax] = {};
  char calls[kPathMax] = {};
  char out[kPathMax] = {};
  char planes[kPathMax] = {};
  bool pause = false;
  bool commit = false;
  bool clear = false;
  bool limit_free = false;
  uint16_t free_paragraphs = 0;
};

// The call being played, for the fault handlers.
struct CurrentCall {
  // kNoSlot while VGWHOST's own code runs, kSlotCount during driver_entry, otherwise the slot
  // being called.
  uint8_t slot = kNoSlot;
  uint16_t line = 0;
  uint8_t name_length = 0;
  // Not zero-terminated; it is printed with name_length.
  char name[VGW_CALL_MAX_NAME] = {};
};

// The vectors to put back at the end. The one for int 10h is kept in vgw_old_int10 instead, beside
// the hook's other variables.
struct Vectors {
  uint32_t divide_error = 0;
  uint32_t invalid_opcode = 0;
  bool installed = false;
};

// constinit makes the compiler refuse any initialiser that would need code at startup, so these
// globals are valid before anything runs.
constinit Options g_options;
constinit OutFile g_out;
constinit CurrentCall g_call;
constinit Vectors g_vectors;
// Measured once, just before the first call that may allocate, and compared at the end when
// g_free_measured is set.
constinit dos::FreeMemory g_free_before;
constinit bool g_free_measured = false;
// The last of slots 0 to 3 that returned; it tells whether the driver should hold memory at the
// end.
constinit uint8_t g_last_lifecycle = kNoSlot;
// Where the chain ended after the image was loaded. While it is 0 there is nothing to compare
// with, and finish leaves the memory report out.
constinit uint16_t g_chain_end = 0;
constinit uint16_t g_data_segment = 0;
constinit uint16_t g_info_offset = 0;
constinit uint32_t g_calls_played = 0;
constinit bool g_planes_written = false;
constinit uint16_t g_reported_mode = 0;  // the driver's mode last reported

// ---- Text helpers ---------------------------------------------------------

bool equal_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    // Folds ASCII letters only; other characters must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

bool copy_path(char* out, const char* in, uint16_t length) {
  // Refuses an empty word and one that would leave no room for the terminating zero.
  if (length == 0 || length >= kPathMax) return false;
  for (uint16_t i = 0; i < length; ++i) out[i] = in[i];
  out[length] = 0;
  return true;
}

// CALLFILE with its extension replaced by .OUT.
bool default_out_path(const char* calls, char* out) {
  uint16_t n = 0, dot = 0xFFFF;
  for (; calls[n]; ++n) {
    if (calls[n] == '.') dot = n;
    // A dot before a separator belongs to a directory: A.B\CALLS has no extension and becomes
    // A.B\CALLS.OUT.
    if (calls[n] == '\\' || calls[n] == ':' || calls[n] == '/') dot = 0xFFFF;
  }
  const uint16_t stem = dot == 0xFFFF ? n : dot;
  // ".OUT" and its zero take five bytes after the stem, so the longest stem accepted is 74
  // characters.
  if (stem + 5 >= kPathMax) return false;
  for (uint16_t i = 0; i < stem; ++i) out[i] = calls[i];
  const char ext[] = ".OUT";
  for (uint16_t i = 0; i < 5; ++i) out[stem + i] = ext[i];
  // A call file that is itself named .OUT would be overwritten by its own results; false makes the
  // user give /out.
  return !equal_nocase(out, calls);
}

// ---- Command line ----------------------------------------------------------

// A decimal number, or hexadecimal after 0x, up to 65535.
bool parse_paragraphs(const char* text, uint16_t& out) {
  uint32_t v = 0, base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, text += 2;
  if (!*text) return false;
  for (; *text; ++text) {
    char c = *text;
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      return false;
    v = v * base + digit;
    // Tested after each digit, so `v` stays at or below 65535 before the next multiplication and
    // 32 bits cannot overflow, however long the text.
    if (v > 0xFFFF) return false;
  }
  out = static_cast<uint16_t>(v);
  return true;
}

bool parse_command_line(dos::LineBuf& why) {
  const uint16_t psp = vgwhost_psp;
  // DOS leaves the command tail in the PSP: its length at 0x80, the text from 0x81, closed by a
  // carriage return.
  const uint8_t length = dos::peek8(psp, 0x80);
  char tail[128];
  uint16_t n = 0;
  // At most 127 characters are copied, which leaves the last byte of `tail` for the zero.
  for (; n < length && n < 127; ++n) {
    const char c = static_cast<char>(dos::peek8(psp, static_cast<uint16_t>(0x81 + n)));
    if (c == '\r') break;
    tail[n] = c;
  }
  tail[n] = 0;

  uint16_t at = 0, positional = 0;
  char* pending = nullptr;  // an option waiting for its value
  const char* pending_name = "";
  char free_text[kPathMax] = {};
  while (at < n) {
    while (at < n && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    if (at >= n) break;
    const uint16_t start = at;
    while (at < n && tail[at] != ' ' && tail[at] != '\t') ++at;
    // Ends the word in place. At the end of the tail this rewrites the zero already there; the
    // step past it then ends the loop.
    tail[at] = 0;
    const char* word = tail + start;
    const uint16_t word_length = static_cast<uint16_t>(at - start);
    ++at;
    // The word after an option that takes a value is always that value, even if it begins with a
    // slash.
    if (pending) {
      if (!copy_path(pending, word, word_length)) {
        why.put("file name too long: ");
        why.put(word);
        return false;
      }
      pending = nullptr;
    } else if (word[0] == '/') {
      if (equal_nocase(word, "/pause")) {
        g_options.pause = true;
      } else if (equal_nocase(word, "/commit")) {
        g_options.commit = true;
      } else if (equal_nocase(word, "/clear")) {
        g_options.clear = true;
      } else if (equal_nocase(word, "/free")) {
        g_options.limit_free = true;
        // The number is collected as text like a path and parsed after the loop, when all words
        // have been read.
        pending = free_text, pending_name = "/free";
      } else if (equal_nocase(word, "/planes")) {
        pending = g_options.planes, pending_name = "/planes";
      } else if (equal_nocase(word, "/out")) {
        pending = g_options.out, pending_name = "/out";
      } else {
        why.put("unknown option ");
        why.put(word);
        return false;
      }
    } else if (positional < 2) {
      char* target = positional == 0 ? g_options.image : g_options.calls;
      if (!copy_path(target, word, word_length)) {
        why.put("file name too long: ");
        why.put(word);
        return false;
      }
      ++positional;
    } else {
      why.put("more than two file names");
      return false;
    }
  }
  if (pending) {
    why.put(pending_name);
    why.put(" needs a file name");
    return false;
  }
  if (positional < 2) {
    why.put(
        "usage: VGWHOST IMAGE CALLFILE [/out FILE] [/planes FILE] [/pause] [/commit] [/clear] "
        "[/free N]");
    return false;
  }
  if (g_options.limit_free && !parse_paragraphs(free_text, g_options.free_paragraphs)) {
    why.put("/free takes a number of paragraphs, 0 to 65535: ");
    why.put(free_text);
    return false;
  }
  // Derived only now, because /out may stand anywhere on the line, before or after the call file.
  if (!g_options.out[0] && !default_out_path(g_options.calls, g_options.out)) {
    why.put("cannot derive the output file from ");
    why.put(g_options.calls);
    why.put(": give /out FILE");
    return false;
  }
  return true;
}

// ---- Reports ---------------------------------------------------------------

void report_start() {
  g_out.put("vgwhost: ");
}

void report_line(const char* text) {
  report_start();
  g_out.put(text);
  g_out.put('\n');
}

// ---- The end of a run ------------------------------------------------------

uint16_t code_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

uint32_t handler_vector(void (*handler)()) {
  // An interrupt vector is a far pointer: our code segment in the high half, the handler's offset
  // in the low half.
  return (static_cast<uint32_t>(code_segment()) << 16) |
         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
}

// Reads all three old vectors before changing any, so the hook's variable is already set when int
// 10h first reaches the hook. This has to happen before driver code runs.
void install_vectors() {
  g_vectors.divide_error = dos::get_vector(0);
  g_vectors.invalid_opcode = dos::get_vector(6);
  vgw_old_int10 = dos::get_vector(0x10);
  dos::set_vector(0, handler_vector(&vgw_divide_error_handler));
  dos::set_vector(6, handler_vector(&vgw_invalid_opcode_handler));
  dos::set_vector(0x10, handler_vector(&vgw_int10_hook));
  g_vectors.installed = true;
}

void restore_vectors() {
  // The flag makes this harmless when nothing was installed. The vectors must be restored before
  // the program ends, or they would point into memory that DOS has released.
  if (!g_vectors.installed) return;
  dos::set_vector(0, g_vectors.divide_error);
  dos::set_vector(6, g_vectors.invalid_opcode);
  dos::set_vector(0x10, vgw_old_int10);
  g_vectors.installed = false;
}

// While the driver's display shows: writes the planes and waits for a key, as
// asked, before the text mode comes back.
void take_leave_of_picture() {
  // Runs both before close_display and from finish. Once the display has gone back to text the
  // flag is 0, so the second visit does nothing.
  if (!vgw_graphics_shown) return;
  if (g_options.planes[0]) {
    if (dos::dump_planes(g_options.planes, vgw_driver_mode)) {
      g_planes_written = true;
    } else {
      report_start();
      g_out.put("cannot write the planes to ");
      g_out.put(g_options.planes);
      g_out.put('\n');
    }
  }
  if (g_options.pause) dos::pause_for_key();
}

void report_memory(bool completed) {
  const dos::ChainReport chain = dos::walk_chain();
  report_start();
  // Both tests are needed: a damaged size can still lead to a 'Z' block, but the chain then ends
  // at another paragraph than it did after loading.
  if (chain.intact && chain.end == g_chain_end) {
    g_out.put("memory chain intact: ");
    g_out.put_decimal(chain.blocks);
    g_out.put(" blocks up to paragraph ");
    g_out.put_hex4(chain.end);
  } else if (chain.intact) {
    g_out.put("memory chain damaged: it ends at paragraph ");
    g_out.put_hex4(chain.end);
    g_out.put(", not ");
    g_out.put_hex4(g_chain_end);
  } else {
    g_out.put("memory chain damaged at the control block at ");
    g_out.put_hex4(chain.bad_mcb);
  }
  g_out.put('\n');
  if (!chain.intact) return;

  report_start();
  // Memory can be expected back only if the last of the four lifecycle calls was one that releases
  // it.
  const bool released =
      g_last_lifecycle == kSlotCloseDisplay || g_last_lifecycle == kSlotFreeBuffers;
  if (!g_free_measured) {
    g_out.put("free memory not compared: the driver allocated nothing\n");
    return;
  }
  if (!completed || !released) {
    g_out.put(completed
                  ? "free memory not compared: the script ended with the driver's memory held\n"
                  : "free memory not compared: the script did not finish\n");
    return;
  }
  // Measured in the same way as before the first allocation, so the two results are comparable.
  const dos::FreeMemory after = dos::measure_free();
  // Both figures have to match: with the same total, a smaller largest block shows that the free
  // memory is now split up.
  const bool same = after.largest == g_free_before.largest && after.total == g_free_before.total;
  g_out.put(same ? "free memory restored: " : "free memory not restored: ");
  g_out.put_decimal(g_free_before.total);
  g_out.put(" paragraphs (largest block ");
  g_out.put_decimal(g_free_before.largest);
  g_out.put(") before the driver's first allocation, ");
  g_out.put_decimal(after.total);
  g_out.put(" (");
  g_out.put_decimal(after.largest);
  g_out.put(") at the end\n");
}

// The common end of a run, also after errors and faults. The order matters: the planes are read
// while graphics are still shown, the text mode is set while the int 10h hook is still in place,
// and only then do the vectors go back and the reports follow. It closes the output file, so it
// must run once.
uint8_t finish(uint8_t status, bool completed) {
  take_leave_of_picture();
  if (vgw_graphics_shown) dos::set_video_mode(kTextMode);
  restore_vectors();
  if (g_out.is_open()) {
    if (g_chain_end != 0) report_memory(completed);
    if (!g_planes_written && g_options.planes[0]) {
      report_line("no planes written: the display was never opened");
    }
    report_start();
    g_out.put("end: ");
    g_out.put_decimal(g_calls_played);
    g_out.put(" calls played\n");
    // Closing writes what is still buffered and also reports earlier failed writes; either turns
    // even a successful run into status 1.
    if (!g_out.close())
      status = kStatusBadUse, dos::say_line("VGWHOST: cannot write the output file");
  }
  dos::say("VGWHOST: ");
  dos::say(status == kStatusOk ? "done" : status == kStatusFault ? "stopped by a fault" : "failed");
  dos::say("; results in ");
  dos::say_line(g_options.out);
  return status;
}

// An error before or while playing: to the output file when it is open, and
// to the console.
uint8_t fail(const char* text, const dos::LineBuf* detail = nullptr) {
  // Finishes the run itself: the caller must pass the returned status on and not call finish
  // again.
  if (g_out.is_open()) {
    report_start();
    g_out.put("error: ");
    g_out.put(text);
    if (detail) g_out.put(detail->text());
    g_out.put('\n');
  }
  dos::say("VGWHOST: ");
  dos::say(text);
  if (detail) dos::say(detail->text());
  dos::say("\r\n");
  return finish(kStatusBadUse, false);
}

// ---- Playing ----------------------------------------------------------------

bool read_name(dos::InFile& in, uint8_t& length, char* name) {
  if (!in.u8(length)) return false;  // a length byte: at most VGW_CALL_MAX_NAME
  return in.read(name, length);
}

// The count is 32 bits wide because a peek can ask for 65,536 bytes. The offset wraps to 0 at the
// end of the segment.
void put_bytes(uint16_t segment, uint16_t offset, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i) g_out.put(' ');
    g_out.put_hex2(dos::peek8(segment, static_cast<uint16_t>(offset + i)));
  }
}

// Finds a slot's far address through the HostInfoBlock: the word at +2 is the table's offset, the
// one at +4 its segment. Entries are two-byte offsets in that same segment, so slot 3 of a table
// at 0x0100 is read at 0x0106. The block is read again on every call, so it must have been filled
// in, and stay intact, before a slot is called.
uint32_t slot_target(uint8_t slot) {
  const uint16_t table_offset =
      dos::peek16(g_data_segment, static_cast<uint16_t>(g_info_offset + 2));
  const uint16_t table_segment =
      dos::peek16(g_data_segment, static_cast<uint16_t>(g_info_offset + 4));
  const uint16_t entry = dos::peek16(table_segment, static_cast<uint16_t>(table_offset + 2 * slot));
  return (static_cast<uint32_t>(table_segment) << 16) | entry;
}

bool read_into_segment(dos::InFile& in, uint16_t segment, uint16_t offset, uint16_t length) {
  // InFile fills only near memory, so the data goes through this buffer and is then copied byte by
  // byte into the far segment.
  uint8_t chunk[256];
  while (length > 0) {
    const uint16_t n = length < sizeof chunk ? length : static_cast<uint16_t>(sizeof chunk);
    if (!in.read(chunk, n)) return false;
    for (uint16_t i = 0; i < n; ++i)
      dos::poke8(segment, static_cast<uint16_t>(offset + i), chunk[i]);
    offset = static_cast<uint16_t>(offset + n);
    length = static_cast<uint16_t>(length - n);
  }
  return true;
}

// Port and window access of a probe statement.
bool probe(dos::InFile& in, uint8_t tag) {
  uint16_t where;
  uint8_t value = 0;
  const bool writes = tag == VGW_CALL_TAG_PORT_OUT || tag == VGW_CALL_TAG_WINDOW_WRITE;
  // The value byte follows the address only in the two writing statements; reading it for the
  // others would consume the next statement's tag.
  if (!in.u16(where) || (writes && !in.u8(value))) return false;
  // The segment through which graphics modes show video memory.
  constexpr uint16_t kWindow = 0xA000;
  switch (tag) {
    case VGW_CALL_TAG_PORT_OUT:
      dos::port_out(where, value);
      return true;
    case VGW_CALL_TAG_WINDOW_WRITE:
      dos::poke8(kWindow, where, value);
      return true;
    case VGW_CALL_TAG_PORT_IN:
      g_out.put("in ");
      value = dos::port_in(where);
      break;
    // The caller passes only the four probe tags, so what remains here is the window read.
    default:
      g_out.put("read ");
      value = dos::peek8(kWindow, where);
      break;
  }
  // Only the reading probes come this far, giving lines such as "in 03C5: 0f". The writes return
  // above without output.
  g_out.put_hex4(where);
  g_out.put(": ");
  g_out.put_hex2(value);
  g_out.put('\n');
  return true;
}

// DOS memory function of a probe statement.
bool probe_dos(dos::InFile& in, uint8_t tag) {
  // The meaning of `first` depends on the tag: paragraphs to allocate, the segment to free or
  // resize, or the lowest control block to list.
  uint16_t first, paragraphs = 0;
  if (!in.u16(first) || (tag == VGW_CALL_TAG_DOS_RESIZE && !in.u16(paragraphs))) return false;
  if (tag == VGW_CALL_TAG_DOS_CHAIN) {
    g_out.put("chain:");
    uint16_t mcb = dos::first_mcb();
    // The bound ends the listing even if no 'Z' block turns up.
    for (uint16_t n = 0; n < 4096; ++n) {
      const uint8_t signature = dos::peek8(mcb, 0);
      if (signature != 'M' && signature != 'Z') {
        g_out.put(" damaged");
        break;
      }
      const uint16_t size = dos::peek16(mcb, 3);
      // Blocks below `first` are walked but not printed, since the chain can only be followed from
      // its start.
      if (mcb >= first) {
        g_out.put(' ');
        g_out.put_hex4(mcb);
        g_out.put(' ');
        g_out.put(static_cast<char>(signature));
        g_out.put(dos::peek16(mcb, 1) == 0 ? " free " : " used ");
        g_out.put_hex4(size);
      }
      if (signature == 'Z') break;
      mcb = static_cast<uint16_t>(mcb + 1 + size);
    }
    g_out.put('\n');
    return true;
  }
  dos::Reply r;
  g_out.put("dos ");
  if (tag == VGW_CALL_TAG_DOS_ALLOCATE) {
    g_out.put("48h ");
    r = dos::allocate(first);
  } else if (tag == VGW_CALL_TAG_DOS_FREE) {
    g_out.put("49h ");
    r = dos::free_block(first);
  } else {
    g_out.put("4Ah ");
    r = dos::resize(first, paragraphs);
  }
  g_out.put_hex4(first);
  if (tag == VGW_CALL_TAG_DOS_RESIZE) g_out.put(' '), g_out.put_hex4(paragraphs);
  if (!r.failed) {
    g_out.put(": ok");
    if (tag == VGW_CALL_TAG_DOS_ALLOCATE) g_out.put(' '), g_out.put_hex4(r.ax);
  } else {
    g_out.put(": error ");
    g_out.put_hex4(r.ax);
    // On a refused 48h or 4Ah, DOS returns the largest possible size in BX; 49h returns no such
    // value.
    if (tag != VGW_CALL_TAG_DOS_FREE) g_out.put(" largest "), g_out.put_hex4(r.bx);
  }
  g_out.put('\n');
  return true;
}

// Returns kStatusOk at the end of the statements.
uint8_t play(dos::InFile& in) {
  // Reads one tag per round and then exactly that statement's fields. Statements carry no overall
  // length, so a branch that read too little or too much would make the next tag meaningless.
  for (;;) {
    uint8_t tag;
    if (!in.u8(tag)) return fail("the call file ends without its end mark");
    if (tag == VGW_CALL_TAG_END) return kStatusOk;
    if (tag == VGW_CALL_TAG_DATA) {
      uint16_t line, offset, length;
      // The line number is read only to step over it. The sum is made in 32 bits: offset 0xFFFF
      // with length 1 is accepted, with length 2 refused.
      if (!in.u16(line) || !in.u16(offset) || !in.u16(length) ||
          static_cast<uint32_t>(offset) + length > 0x10000 ||
          !read_into_segment(in, g_data_segment, offset, length)) {
        return fail("the call file is damaged in a data block");
      }
      continue;
    }
    if (tag == VGW_CALL_TAG_PORT_OUT || tag == VGW_CALL_TAG_PORT_IN ||
        tag == VGW_CALL_TAG_WINDOW_WRITE || tag == VGW_CALL_TAG_WINDOW_READ) {
      if (!probe(in, tag)) return fail("the call file is damaged in a probe");
      continue;
    }
    if (tag == VGW_CALL_TAG_DOS_ALLOCATE || tag == VGW_CALL_TAG_DOS_FREE ||
        tag == VGW_CALL_TAG_DOS_RESIZE || tag == VGW_CALL_TAG_DOS_CHAIN) {
      if (!probe_dos(in, tag)) return fail("the call file is damaged in a probe");
      continue;
    }
    if (tag == VGW_CALL_TAG_PEEK || tag == VGW_CALL_TAG_PEEKPTR) {
      uint16_t line, offset, count;
      uint8_t length;
      char name[VGW_CALL_MAX_NAME];
      if (!in.u16(line) || !in.u16(offset) || !in.u16(count) || !read_name(in, length, name)) {
        return fail("the call file is damaged in a peek");
      }
      // A 16-bit count cannot express a whole segment, so 0 stands for 65,536 bytes.
      const uint32_t bytes = count == 0 ? 0x10000 : count;
      g_out.put_name(name, length);
      if (tag == VGW_CALL_TAG_PEEK) {
        g_out.put(": ");
        put_bytes(g_data_segment, offset, bytes);
      } else {
        // A far pointer lies in memory with its offset first and its segment two bytes later.
        const uint16_t p_offset = dos::peek16(g_data_segment, offset);
        const uint16_t p_segment = dos::peek16(g_data_segment, static_cast<uint16_t>(offset + 2));
        g_out.put(" -> ");
        g_out.put_far(p_segment, p_offset);
        g_out.put(": ");
        put_bytes(p_segment, p_offset, bytes);
      }
      g_out.put('\n');
      continue;
    }
    if (tag != VGW_CALL_TAG_CALL) return fail("the call file holds an unknown statement");

    uint8_t slot, count, kind;
    uint16_t line, mask;
    uint16_t words[VGW_CALL_MAX_WORDS];
    // Filled apart from g_call, so the fault handlers never see a call that has been read only in
    // part.
    CurrentCall next;
    // The limits are tested after the fields are read and before they are used: `count` bounds the
    // words array and `slot` the table lookup.
    if (!in.u8(slot) || !in.u8(count) || !in.u8(kind) || !in.u16(line) || !in.u16(mask) ||
        slot >= kSlotCount || count > VGW_CALL_MAX_WORDS || kind > VGW_CALL_RESULT_FAR) {
      return fail("the call file is damaged in a call");
    }
    for (uint8_t i = 0; i < count; ++i) {
      if (!in.u16(words[i])) return fail("the call file is damaged in a call");
      // The call file cannot know where DOS puts the data segment, so a set bit i in the mask
      // marks a word that needs it added. With mask 2, word 1 holding 0 becomes the segment itself
      // and word 0 stays as it is.
      if ((mask >> i) & 1) words[i] = static_cast<uint16_t>(words[i] + g_data_segment);
    }
    if (!read_name(in, next.name_length, next.name))
      return fail("the call file is damaged in a call");
    next.slot = slot;
    next.line = line;

    // Either call may be the driver's first allocation, so the baseline has to be taken before it
    // and never again.
    if ((slot == kSlotOpenDisplay || slot == kSlotAllocBuffers) && !g_free_measured) {
      g_free_before = dos::measure_free();
      g_free_measured = true;
    }
    // The picture must be saved before the call, since closing the display ends the graphics mode.
    if (slot == kSlotCloseDisplay) take_leave_of_picture();

    // Set before the call is made, so that a fault inside the driver is reported with this name,
    // slot and line.
    g_call = next;
    ++g_calls_played;
    if (g_options.commit) g_out.commit();  // what came before is on disk whatever this call does
    const uint32_t r = vgw_far_call(slot_target(slot), words, count);
    // Clears the mark at once: a fault from here on is VGWHOST's own.
    g_call.slot = kNoSlot;
    if (slot <= kSlotFreeBuffers) g_last_lifecycle = slot;

    // Reports a mode only when it differs from the last one reported; opening the display again in
    // the same mode adds no line.
    if (slot == kSlotOpenDisplay && vgw_graphics_shown && vgw_driver_mode != g_reported_mode) {
      // The path the driver took: ATI's mode 0x55, or the VESA mode by 4F02h.
      g_reported_mode = vgw_driver_mode;
      report_start();
      if (vgw_driver_mode == 0x55) {
        g_out.put("the driver set mode 0055 (the ATI bank register)\n");
      } else {
        g_out.put("the driver set VESA mode ");
        // Keeps the low nine bits as the mode number and drops the flags above them: 0x8104 prints
        // as 0104.
        g_out.put_hex4(static_cast<uint16_t>(vgw_driver_mode & 0x1FF));
        g_out.put(" (a VESA window)\n");
      }
    }
    if (kind == VGW_CALL_RESULT_NONE) continue;
    g_out.put_name(next.name, next.name_length);
    g_out.put(" -> ");
    if (kind == VGW_CALL_RESULT_FAR) {
      g_out.put_far(static_cast<uint16_t>(r >> 16), static_cast<uint16_t>(r));
    } else {
      // A byte result is only AL and a word result only AX; the other bits of DX:AX are not part
      // of the value and are masked off.
      g_out.put_decimal(kind == VGW_CALL_RESULT_BYTE ? (r & 0xFF) : (r & 0xFFFF));
    }
    g_out.put('\n');
  }
}

// ---- Start ------------------------------------------------------------------

// Takes every free paragraph, then gives back exactly `paragraphs` from the
// largest piece taken, as one free block at its end. The pieces stay ours
// until VGWHOST ends.
bool limit_free_memory(uint16_t paragraphs) {
  uint16_t biggest_segment = 0, biggest = 0;
  for (;;) {
    // Each round takes the largest block left, until DOS has none to offer. Only the biggest piece
    // is remembered, as the one to shrink later.
    const uint16_t largest = dos::largest_free();
    if (largest == 0) break;
    const dos::Reply r = dos::allocate(largest);
    if (r.failed) break;
    if (largest > biggest) biggest = largest, biggest_segment = r.ax;
  }
  if (paragraphs == 0) return true;
  // Shrinking a block splits it, and the freed part needs one paragraph for its own control block.
  // From 1000 paragraphs with 100 to leave free, the piece is cut to 899: one goes to the header
  // and 100 are free. The test also keeps that subtraction from going below zero.
  if (biggest < paragraphs + 1u) return false;
  return !dos::resize(biggest_segment, static_cast<uint16_t>(biggest - paragraphs - 1)).failed;
}

uint8_t run() {
  // Give back what DOS granted beyond our own image: the driver and its
  // blocks need it.
  const uint16_t own =
      static_cast<uint16_t>(code_segment() - vgwhost_psp + dos::near_offset(vgwhost_paragraphs));
  // CS minus the PSP's segment gives the paragraphs in front of our code, and the linker's figure
  // adds the rest. This must come before the first allocation.
  dos::resize(vgwhost_psp, own);

  dos::LineBuf why;
  // No output file exists yet, so errors up to its creation go to the console only and return
  // without finish.
  if (!parse_command_line(why)) {
    dos::say("VGWHOST: ");
    dos::say_line(why.text());
    return kStatusBadUse;
  }
  if (!g_out.create(g_options.out)) {
    dos::say("VGWHOST: cannot create ");
    dos::say_line(g_options.out);
    return kStatusBadUse;
  }

  dos::InFile in;
  if (!in.open(g_options.calls)) {
    dos::LineBuf name;
    name.put(g_options.calls);
    return fail("cannot open the call file ", &name);
  }
  uint8_t header[VGW_CALL_FILE_HEADER_BYTES];
  if (!in.read(header, sizeof header) || header[0] != 'V' || header[1] != 'G' || header[2] != 'W' ||
      header[3] != 'C') {
    return fail("not a call file (vgw1024 compile writes them)");
  }
  auto word = [&](unsigned at) {
    return static_cast<uint16_t>(header[at] | (header[at + 1] << 8));
  };
  if (word(4) != VGW_CALL_FILE_VERSION)
    return fail("a call file of another version: compile it again");
  const uint16_t host_magic = word(6);
  g_info_offset = word(8);
  // The words at +2, +4 and +6 of the block are accessed later; this limit keeps them from
  // wrapping to the start of the segment.
  if (g_info_offset > 0xFFF0)
    return fail("the call file's HostInfoBlock lies outside the data segment");

  const dos::Reply data = dos::allocate(kDataParagraphs);
  if (data.failed) return fail("not enough memory for the host's data segment");
  g_data_segment = data.ax;
  // DOS does not clear the memory it grants, so the segment is zeroed to make every run start
  // alike. The counter has 32 bits because a 16-bit one would never reach 0x10000.
  for (uint32_t i = 0; i < 0x10000; ++i) dos::poke8(g_data_segment, static_cast<uint16_t>(i), 0);

  dos::ImageInfo image;
  dos::LineBuf reason;
  // Must pass before anything is allocated for the image, since the block's size comes from the
  // header it checks.
  if (!dos::check_image(g_options.image, image, reason)) {
    report_start();
    g_out.put("refused ");
    g_out.put(g_options.image);
    g_out.put(": ");
    g_out.put(reason.text());
    g_out.put('\n');
    dos::say("VGWHOST: refused ");
    dos::say(g_options.image);
    dos::say(": ");
    dos::say_line(reason.text());
    return finish(kStatusBadUse, false);
  }
  const dos::Reply block = dos::allocate(image.block_paragraphs);
  if (block.failed) return fail("not enough memory for the driver image");
  const uint16_t image_segment = block.ax;
  // The load segment and the relocation factor are the same, because the driver runs where it is
  // loaded.
  const uint16_t params[2] = {image_segment, image_segment};
  if (const uint32_t error = vgw_load_overlay(g_options.image, params); error != 0) {
    dos::LineBuf detail;
    detail.put_decimal(error);
    return fail("DOS did not load the image: error ", &detail);
  }
  if (dos::LineBuf bad; !dos::check_relocated(g_options.image, image, image_segment, bad)) {
    return fail("DOS's loader did not relocate the image: ", &bad);
  }
  report_start();
  g_out.put("DOS loaded the image at ");
  g_out.put_hex4(image_segment);
  g_out.put(" and applied its ");
  g_out.put_decimal(image.relocations);
  g_out.put(image.relocations == 1 ? " relocation\n" : " relocations\n");
  // Taken after our blocks and the image are in place but before any driver code has run, so later
  // damage can be told from an earlier one.
  const dos::ChainReport chain = dos::walk_chain();
  if (!chain.intact) return fail("DOS's memory chain is damaged before the script");
  g_chain_end = chain.end;

  if (g_options.clear) dos::clear_video_memory();
  install_vectors();

  // driver_entry, with the HostInfoBlock in the data segment.
  dos::poke16(g_data_segment, static_cast<uint16_t>(g_info_offset + 6), host_magic);
  // The segment is pushed first and the offset second, so the offset lies lower on the stack, as
  // in a far pointer.
  const uint16_t info[2] = {g_data_segment, g_info_offset};
  // Names the call by hand for the fault handlers, as driver_entry is not in the slot table.
  g_call.slot = kSlotCount;
  g_call.name_length = 12;
  const char entry_name[] = "driver_entry";
  for (uint8_t i = 0; i < 12; ++i) g_call.name[i] = entry_name[i];
  // The entry point is offset 0 of the load image.
  const uint32_t size = vgw_far_call(static_cast<uint32_t>(image_segment) << 16, info, 2);
  g_call.slot = kNoSlot;
  g_out.put("driver_entry -> ");
  g_out.put_decimal(size & 0xFFFF);
  g_out.put('\n');

  // Done only after driver_entry has returned, so the shortage affects the script's calls and not
  // the driver's start.
  if (g_options.limit_free && !limit_free_memory(g_options.free_paragraphs)) {
    dos::LineBuf detail;
    detail.put_decimal(g_options.free_paragraphs);
    detail.put(" paragraphs free: the largest area is smaller");
    return fail("/free: cannot leave ", &detail);
  }

  const uint8_t status = play(in);
  in.close();
  // A failing play has already gone through fail and finish, so its status is passed on as it is.
  if (status != kStatusOk) return status;
  return finish(kStatusOk, true);
}

}  // namespace

extern "C" uint8_t vgwhost_main() {
  return run();
}

// Reached from the exception handlers, not by a normal return from the driver. It reports where
// the fault happened, then runs the same ending as other runs, which gives back the vectors and
// the text mode before DOS regains control.
extern "C" [[noreturn]] void vgwhost_fault(uint32_t vector, uint32_t cs, uint32_t ip) {
  report_start();
  g_out.put(vector == 0 ? "fault: divide error at " : "fault: invalid opcode at ");
  g_out.put_far(static_cast<uint16_t>(cs), static_cast<uint16_t>(ip));
  if (g_call.slot == kNoSlot) {
    g_out.put(" in VGWHOST itself");
  } else {
    g_out.put(" in ");
    g_out.put_name(g_call.name, g_call.name_length);
    // driver_entry carries kSlotCount and no script line, so only its name is printed.
    if (g_call.slot < kSlotCount) {
      g_out.put(" (slot ");
      g_out.put_decimal(g_call.slot);
      g_out.put("), line ");
      g_out.put_decimal(g_call.line);
    }
  }
  g_out.put('\n');
  const uint8_t status = finish(kStatusFault, false);
  // Function 4Ch ends the program with the status in AL as its exit code. The loop after it keeps
  // the promise of [[noreturn]], as the compiler cannot know that the interrupt does not come
  // back.
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)));
  for (;;) {
  }
}
