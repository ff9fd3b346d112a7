// VGWREC.EXE: stands in the driver's place, passes every call on to the real
// VGW1024.EXE with the same words, and records each call, the host memory it
// reads and what the host gets back (dos/vgwrec/recording_format.h).
#include <stdint.h>

#include "dos/dos_api.hpp"
#include "dos/vgwrec/call_regions.hpp"
#include "dos/vgwrec/driver_loader.hpp"
#include "dos/vgwrec/far_copy.hpp"
#include "dos/vgwrec/log_writer.hpp"
#include "dos/vgwrec/recording_format.h"

extern "C" {
uint32_t vgwrec_far_call(uint32_t target, const uint16_t* words, uint32_t count);
extern uint8_t vgwrec_host_stack[6];       // the host's ESP, then its SS
extern const char vgw_image_paragraphs[];  // from the linker script: only the address counts
extern const char vgw_notice[];            // the header's 80 bytes at offset 7
uint32_t vgwrec_call(uint32_t slot);
}

namespace {

using vgwrec::Region;

constexpr uint8_t kEntrySlot = VGW_REC_SLOT_COUNT;
constexpr uint8_t kSlotCloseDisplay = 1;
constexpr uint8_t kSlotFreeBuffers = 3;
constexpr uint16_t kTableOffset = 0x73;
constexpr uint16_t kDriverCode = 13;
constexpr uint16_t kColourCount = 16;

// The words each slot's caller pushes, slot 0 first, then driver_entry's.
constexpr uint8_t kSlotWords[VGW_REC_SLOT_COUNT + 1] = {
    5, 0, 5, 0, 0, 0, 4, 0, 1, 0, 1, 4, 2, 3, 2, 0, 0, 8, 3, 4, 2, 5, 5, 4, 2, 1, 3,
    3, 4, 2, 2, 2, 9, 5, 5, 6, 6, 4, 4, 5, 5, 6, 4, 4, 4, 4, 0, 0, 0, 4, 0, 4, 2};

struct Recorder {
  bool entered = false;     // driver_entry has run once
  bool forwarding = false;  // the driver is loaded and entered
  bool header_written = false;
  bool flush_every_call = false;  // VGWREC_FLUSH=CALL: nothing waits in the buffer after a call
  uint16_t driver_segment = 0;
  uint16_t table_segment = 0;  // the driver's table, as its driver_entry gave it
  uint16_t table_offset = 0;
  // The names from the host's environment, kept here rather than on the
  // recorder's small stack.
  char driver_path[vgwrec::kPathBytes] = {};
  char log_path[vgwrec::kPathBytes] = {};
  char flush[vgwrec::kPathBytes] = {};
};

constinit Recorder g_rec;
constinit vgwrec::LogWriter g_log;

uint16_t own_segment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

uint16_t own_paragraphs() {
  return dos::near_offset(vgw_image_paragraphs);
}

// The n argument words of a call where the host left them, in push order:
// the first pushed lies highest.
void read_words(uint8_t n, uint16_t (&out)[9]) {
  const uint16_t sp = static_cast<uint16_t>(vgwrec_host_stack[0] | (vgwrec_host_stack[1] << 8));
  const uint16_t ss = static_cast<uint16_t>(vgwrec_host_stack[4] | (vgwrec_host_stack[5] << 8));
  const uint16_t at = static_cast<uint16_t>(sp + 6);
  uint16_t stacked[9];
  if (n == 0) return;
  if (static_cast<uint32_t>(at) + 2u * n <= 0x10000u) {
    vgwrec::copy_far(stacked, ss, at, static_cast<uint16_t>(2 * n));
  } else {  // the host's stack wraps within its segment
    for (uint8_t i = 0; i < n; ++i) stacked[i] = dos::peek16(ss, static_cast<uint16_t>(at + 2 * i));
  }
  for (uint8_t i = 0; i < n; ++i) out[i] = stacked[n - 1 - i];
}

// ---- Failure report -------------------------------------------------------

class Message {
 public:
  void put(const char* s) {
    while (*s && used_ < sizeof text_ - 4) text_[used_++] = *s++;
  }
  void put_decimal(uint16_t v) {
    char digits[6];
    uint8_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v = static_cast<uint16_t>(v / 10);
    } while (v != 0);
    while (n > 0 && used_ < sizeof text_ - 4) text_[used_++] = digits[--n];
  }
  // DOS function 09h, the text ended with CR LF.
  void say() {
    text_[used_++] = '\r';
    text_[used_++] = '\n';
    text_[used_++] = '$';
    dos::int21(0x0900, 0, 0, dos::near_offset(text_));
  }

 private:
  char text_[200] = {};
  uint16_t used_ = 0;
};

constinit Message g_message;

// What went wrong, with DOS's error code where DOS refused.
void report(const char* what, const char* path, uint16_t error, const char* after = "") {
  Message& m = g_message;
  m.put("VGWREC: ");
  m.put(what);
  m.put(path);
  m.put(after);
  if (error != 0) {
    m.put(" (DOS error ");
    m.put_decimal(error);
    m.put(")");
  }
  m.put("; the host's calls draw nothing");
  m.say();
}

// The image at `segment` is a recorder: its notice is ours. (The recorder
// put in the driver's place under the driver's name, with no VGWREC_DRIVER
// naming the real one, would load itself.)
bool is_recorder(uint16_t segment) {
  for (uint16_t i = 0; i < 80; ++i)
    if (dos::peek8(segment, static_cast<uint16_t>(7 + i)) != static_cast<uint8_t>(vgw_notice[i]))
      return false;
  return true;
}

// ---- Records ---------------------------------------------------------------

uint32_t regions_bytes(const Region* r, uint8_t n) {
  uint32_t bytes = 1;
  for (uint8_t i = 0; i < n; ++i) bytes += VGW_REC_REGION_HEAD_BYTES + r[i].length;
  return bytes;
}

void put_regions(const Region* r, uint8_t n) {
  g_log.put8(n);
  for (uint8_t i = 0; i < n; ++i) {
    g_log.put16(r[i].offset);
    g_log.put16(r[i].segment);
    g_log.put16(r[i].length);
    g_log.put_far(r[i].segment, r[i].offset, r[i].length);
  }
}

void put_header() {
  const char magic[VGW_REC_MAGIC_BYTES] = VGW_REC_MAGIC;
  for (char c : magic) g_log.put8(static_cast<uint8_t>(c));
  g_log.put16(VGW_REC_VERSION);
  g_log.put16(VGW_REC_HEADER_BYTES);
  g_log.put16(own_segment());
  g_log.put16(g_rec.driver_segment);
}

// ---- driver_entry ----------------------------------------------------------

// The answer of a recorder without a driver: what the driver's entry writes,
// with the recorder's own table, whose operations draw nothing.
uint32_t answer_alone(uint16_t info_segment, uint16_t info_offset, uint16_t magic) {
  if (magic == 0xA55A || magic == 0xA55B)
    dos::poke16(info_segment, static_cast<uint16_t>(info_offset + 8), kColourCount);
  dos::poke16(info_segment, info_offset, kDriverCode);
  dos::poke16(info_segment, static_cast<uint16_t>(info_offset + 2), kTableOffset);
  dos::poke16(info_segment, static_cast<uint16_t>(info_offset + 4), own_segment());
  return own_paragraphs();
}

void start(uint16_t magic) {
  // Off the 0xA55A path the host expects its block shrunk to what the driver
  // needs: the recorder's own size here, before the driver's block is taken.
  if (magic != 0xA55A) dos::resize(own_segment(), own_paragraphs());

  // A name that is not there, or does not fit, leaves the default in place.
  const char* driver_path = g_rec.driver_path;
  const char* log_path = g_rec.log_path;
  if (!vgwrec::find_environment("VGWREC_DRIVER", g_rec.driver_path)) driver_path = "VGW1024.EXE";
  if (!vgwrec::find_environment("VGWREC_LOG", g_rec.log_path)) log_path = "VGWREC.LOG";
  if (vgwrec::find_environment("VGWREC_FLUSH", g_rec.flush)) {
    const char* f = g_rec.flush;
    g_rec.flush_every_call = (f[0] | 0x20) == 'c' && (f[1] | 0x20) == 'a' && (f[2] | 0x20) == 'l' &&
                             (f[3] | 0x20) == 'l' && f[4] == 0;
  }

  vgwrec::LoadedDriver driver;
  if (!vgwrec::load_driver(driver_path, driver)) {
    report(driver.step, driver_path, driver.dos_error);
    return;
  }
  if (is_recorder(driver.segment)) {
    dos::free_block(driver.segment);
    report("", driver_path, 0, " is VGWREC itself: set VGWREC_DRIVER to the real driver");
    return;
  }
  uint16_t error = 0;
  if (!g_log.create(log_path, error)) {
    dos::free_block(driver.segment);
    report("cannot create the log ", log_path, error);
    return;
  }
  g_rec.driver_segment = driver.segment;
  g_rec.forwarding = true;
}

uint32_t entry(const uint16_t* w) {
  const uint16_t info_segment = w[0], info_offset = w[1];
  const uint16_t magic = dos::peek16(info_segment, static_cast<uint16_t>(info_offset + 6));
  if (!g_rec.entered) {
    g_rec.entered = true;
    start(magic);
  }
  if (!g_rec.forwarding) return answer_alone(info_segment, info_offset, magic);

  const uint32_t result = vgwrec_far_call(static_cast<uint32_t>(g_rec.driver_segment) << 16, w, 2);
  auto info = [&](uint16_t at) {
    return dos::peek16(info_segment, static_cast<uint16_t>(info_offset + at));
  };
  g_rec.table_offset = info(2);
  g_rec.table_segment = info(4);
  if (!g_rec.header_written) {
    put_header();
    g_rec.header_written = true;
  }
  g_log.put8(VGW_REC_TAG_ENTRY);
  g_log.put32(VGW_REC_ENTRY_BODY_BYTES);
  g_log.put16(info_segment);
  g_log.put16(info_offset);
  g_log.put16(magic);
  g_log.put16(static_cast<uint16_t>(result));
  g_log.put16(info(0));
  g_log.put16(g_rec.table_offset);
  g_log.put16(g_rec.table_segment);
  g_log.put16(info(8));
  g_log.commit();
  // The host reaches the driver through the recorder's table from now on.
  dos::poke16(info_segment, static_cast<uint16_t>(info_offset + 2), kTableOffset);
  dos::poke16(info_segment, static_cast<uint16_t>(info_offset + 4), own_segment());
  return result;
}

// ---- Table calls -----------------------------------------------------------

uint32_t forward(uint8_t slot, const uint16_t* w, uint8_t n) {
  Region read[vgwrec::kMaxRegions];
  const uint8_t reads = vgwrec::regions_read(slot, w, read);
  g_log.put8(VGW_REC_TAG_CALL);
  g_log.put32(2 + 2u * n + regions_bytes(read, reads));
  g_log.put8(slot);
  g_log.put8(n);
  for (uint8_t i = 0; i < n; ++i) g_log.put16(w[i]);
  put_regions(read, reads);

  const uint16_t entry_offset =
      dos::peek16(g_rec.table_segment, static_cast<uint16_t>(g_rec.table_offset + 2 * slot));
  const uint32_t result =
      vgwrec_far_call((static_cast<uint32_t>(g_rec.table_segment) << 16) | entry_offset, w, n);

  Region back[vgwrec::kMaxRegions];
  const uint8_t backs = vgwrec::regions_returned(slot, w, back);
  g_log.put8(VGW_REC_TAG_RETURN);
  g_log.put32(5 + regions_bytes(back, backs));
  g_log.put8(slot);
  g_log.put16(static_cast<uint16_t>(result));
  g_log.put16(static_cast<uint16_t>(result >> 16));
  put_regions(back, backs);
  if (slot == kSlotCloseDisplay || slot == kSlotFreeBuffers)
    g_log.commit();
  else if (g_rec.flush_every_call)
    g_log.flush();
  return result;
}

}  // namespace

extern "C" uint32_t vgwrec_call(uint32_t slot) {
  uint16_t words[9] = {};
  const uint8_t s = static_cast<uint8_t>(slot);
  read_words(kSlotWords[s], words);
  if (s == kEntrySlot) return entry(words);
  if (!g_rec.forwarding) return 0;
  return forward(s, words, kSlotWords[s]);
}
