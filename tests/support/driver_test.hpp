// The shared fixture of behaviour tests: each test runs on both backends, the
// native build and the real image in the emulator, and talks to the driver the
// way the host does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/driver_data.hpp"
#include "host/backends/session.hpp"

namespace vgwtest {

// A host word from an int: its low 16 bits, as the host pushes it.
inline uint16_t w(int v) { return static_cast<uint16_t>(v); }

// An operation by name with its argument words in push order.
struct WordCall {
  std::string operation;
  std::vector<uint16_t> words;
};

using host::BackendKind;

// What a test runs on: a backend, and the display adapter of the machine.
struct Card {
  Card(BackendKind b, machine::AdapterConfig a = {}) : backend(b), adapter(a) {}
  operator BackendKind() const { return backend; }
  BackendKind backend;
  machine::AdapterConfig adapter;
};

// For test names and messages: "emulated on vesa:16:2".
void PrintTo(const Card& card, std::ostream* out);

// Both backends on the ATI card and on VESA cards of 64, 16 and 4 KB
// granularity with one window or two.
std::vector<Card> every_card();

class DriverTest : public ::testing::TestWithParam<Card> {
 protected:
  // Options of the session a test gets; a test may change them before its first call.
  host::SessionOptions options;

  // VGW_TEST_INTERRUPTS=N in the environment plays every test with a
  // hardware interrupt after every N instructions of the real image.
  DriverTest();
  bool on_vesa() const { return options.adapter.vesa(); }
  // Bank mappings so far: writes of the ATI bank register, or placements of
  // the VESA window (of both windows, on a card with two, counted once).
  uint64_t bank_switches();
  void TearDown() override;

  host::Session& session();
  // A fresh session with the options as they are now (the guard's records of
  // the old one are checked first).
  void reset_session();
  machine::Machine& machine() { return session().machine(); }

  host::CallResult call(std::string_view operation, std::initializer_list<uint16_t> words = {});
  uint32_t result(std::string_view operation, std::initializer_list<uint16_t> words = {});

  hw::FarPtr place(std::vector<uint8_t> bytes, const std::string& label = "data");
  hw::FarPtr place_words(std::initializer_list<uint16_t> words, const std::string& label = "data");
  uint16_t read_word(hw::FarPtr at) { return session().read_word(at); }
  uint8_t read_byte(hw::FarPtr at) { return session().read(at, 1)[0]; }

  uint8_t pixel(int x, int y) { return machine().vga.pixel(x, y); }
  uint8_t plane_byte(int plane, uint32_t address) { return machine().vga.plane_byte(plane, address); }
  const std::vector<machine::DosCall>& dos_log() { return machine().dos.log(); }
  const std::vector<machine::BiosCall>& bios_log() { return machine().bios.log(); }

  // The driver's state record, read out of whichever backend runs it.
  vgw::DriverData state();

  // open_display or alloc_buffers with fresh scratch_seg and status blocks;
  // returns the status byte.
  uint8_t call_with_buffers(std::string_view operation, uint16_t max_scale);
  uint8_t open_display(uint16_t max_scale = 1) { return call_with_buffers("open_display", max_scale); }
  hw::FarPtr scratch_seg_block{0, 0};
  hw::FarPtr status_block{0, 0};
  // Window (0, 0)-(1023, 767) at origin (0, 0): world units are pixels.
  void full_screen_window();

  // Every pixel whose colour is not 0, as (x, y) pairs, rows first.
  std::vector<std::pair<int, int>> lit_pixels();
  // The four planes of the off-screen area, bank 1 offsets 0x8000 to 0xFFFF.
  std::vector<uint8_t> offscreen_bytes();

 private:
  std::unique_ptr<host::Session> session_;
};

// "native", "emulated"; on a VESA card "native_vesa_16_2", ...
std::string backend_param_name(const ::testing::TestParamInfo<Card>& info);

}  // namespace vgwtest

// Runs every TEST_P of the suite on both backends.
#define VGW_ON_BOTH_BACKENDS(Suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                            \
                           ::testing::Values(host::BackendKind::native,                 \
                                             host::BackendKind::emulated),              \
                           ::vgwtest::backend_param_name)

// Runs every TEST_P of the suite on both backends and every card of every_card().
#define VGW_ON_EVERY_CARD(Suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Cards, Suite, ::testing::ValuesIn(::vgwtest::every_card()), \
                           ::vgwtest::backend_param_name)
