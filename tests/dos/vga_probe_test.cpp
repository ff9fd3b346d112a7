// Our VGA model against DOSBox's planar VGA, register by register: random
// settings of the sequencer's map mask and the graphics controller (set/reset,
// enable set/reset, colour compare, data rotate and function, read map
// select, write modes 0 to 3, read modes 0 and 1, colour don't care, bit
// mask), a latch load, a write, then every plane and every register read
// back. VGWHOST plays the port and window accesses after open_display has put
// the adapter into the planar mode; the model gets the same accesses.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "dos/call_file_format.h"
#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/calls/script_runner.hpp"
#include "host/backends/session.hpp"

namespace {

constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5, kGcIndex = 0x3CE, kGcData = 0x3CF;

// A probe: the accesses, in a call file and in the model.
class Probe {
 public:
  explicit Probe(machine::Vga& vga) : vga_(vga) {}

  void out(uint16_t port, uint8_t v) {
    put(VGW_CALL_TAG_PORT_OUT), put16(port), put(v);
    vga_.port_out(port, v);
  }
  void in(uint16_t port) {
    put(VGW_CALL_TAG_PORT_IN), put16(port);
    line("in ", port, vga_.port_in(port));
  }
  void write(uint16_t offset, uint8_t v) {
    put(VGW_CALL_TAG_WINDOW_WRITE), put16(offset), put(v);
    vga_.write_window(offset, v);
  }
  void read(uint16_t offset) {
    put(VGW_CALL_TAG_WINDOW_READ), put16(offset);
    line("read ", offset, vga_.read_window(offset));
  }
  void gc(uint8_t index, uint8_t v) { out(kGcIndex, index), out(kGcData, v); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<std::string>& expected() const { return expected_; }

 private:
  void put(uint32_t b) { bytes_.push_back(static_cast<uint8_t>(b)); }
  void put16(uint16_t w) { put(w & 0xFF), put(w >> 8); }
  void line(const char* what, uint16_t at, uint8_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%04X: %02x", what, at, v);
    expected_.push_back(text);
  }
  machine::Vga& vga_;
  std::vector<uint8_t> bytes_;
  std::vector<std::string> expected_;
};

TEST(VgaProbe, TheModelAnswersAsDosboxsVgaDoes) {
  const host::CallScript script = host::parse_call_script(
      "data seg zero 2\ndata status zero 1\nopen_display @seg 1 @status\n", "probe.calls");
  host::SessionOptions options;
  options.backend = host::BackendKind::native;
  host::Session session(options);
  std::ostringstream ignored;
  host::run_call_script(script, session, {}, ignored);

  Probe p(session.machine().vga);
  // The registers as the mode set and open_display's presets left them. Not
  // the sequencer's reset and memory mode registers: DOSBox reads the reset
  // register as 0, and its VESA mode leaves odd/even addressing on (memory
  // mode 02h, where mode 0x55, like every IBM planar mode, has 06h), which its
  // planar memory ignores.
  for (uint8_t index = 1; index < 4; ++index) p.out(kSeqIndex, index), p.in(kSeqData);
  for (uint8_t index = 0; index < 9; ++index) p.out(kGcIndex, index), p.in(kGcData);
  std::mt19937 rng(12);
  auto r8 = [&] { return static_cast<uint8_t>(rng()); };
  for (int episode = 0; episode < 150; ++episode) {
    const uint16_t latch_at = static_cast<uint16_t>(rng() % 64),
                   write_at = static_cast<uint16_t>(rng() % 64);
    p.out(kSeqIndex, 2), p.out(kSeqData, r8() & 0x0F);
    p.gc(0, r8() & 0x0F);
    p.gc(1, r8() & 0x0F);
    p.gc(2, r8() & 0x0F);
    p.gc(3, r8() & 0x1F);
    p.gc(4, r8() & 0x03);
    p.gc(5, r8() & 0x0B);  // write mode, read mode; no odd/even, no shift modes
    p.gc(7, r8() & 0x0F);
    p.gc(8, r8());
    p.read(latch_at);  // loads the latches, in the read mode chosen
    p.write(write_at, r8());
    // Every register as it stands, then the written byte in each plane.
    p.out(kSeqIndex, 2), p.in(kSeqData);
    for (uint8_t index : {0, 1, 2, 3, 4, 5, 7, 8}) p.out(kGcIndex, index), p.in(kGcData);
    p.gc(5, 0);
    for (uint8_t plane = 0; plane < 4; ++plane) p.gc(4, plane), p.read(write_at);
  }

  std::vector<uint8_t> file = host::compile_call_file(script);
  file.pop_back();  // the end mark goes after the probe
  file.insert(file.end(), p.bytes().begin(), p.bytes().end());
  file.push_back(VGW_CALL_TAG_END);
  host::DosboxJob job;
  job.call_file = file;
  job.planes = false;
  const host::DosboxOutcome o = host::run_in_dosbox({job}).at(0);
  ASSERT_TRUE(o.finished) << o.output;
  ASSERT_EQ(o.results.size(), 2 + p.expected().size()) << o.output;  // driver_entry, open_display
  size_t mismatches = 0, nonzero = 0;
  for (const std::string& e : p.expected()) nonzero += e.substr(e.size() - 2) != "00";
  EXPECT_GT(nonzero, p.expected().size() / 2) << "the probe reads little but zeros";
  for (size_t i = 0; i < p.expected().size() && mismatches < 10; ++i) {
    if (o.results[2 + i] != p.expected()[i]) {
      ++mismatches;
      ADD_FAILURE() << "access " << i << ": model " << p.expected()[i] << ", DOSBox "
                    << o.results[2 + i];
    }
  }
}

}  // namespace
