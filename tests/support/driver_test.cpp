/*
 * Runs each test against one driver session, picked by the test's backend and adapter. The session
 * is built by the first use of session(), which the calls, memory placement and screen readers all
 * go through, so options must be settled before any of them. TearDown turns what the session
 * recorded into test failures; reset_session does the same and then lets the next use build a new
 * one.
 */
#include "tests/support/driver_test.hpp"

#include <cstdlib>
#include <cstring>

#include "host/backends/emulated_backend.hpp"

namespace vgwtest {

DriverTest::DriverTest() {
  options.backend = GetParam().backend;
  options.adapter = GetParam().adapter;
  if (const char* every = std::getenv("VGW_TEST_INTERRUPTS")) {
    // Text that is not a number parses as 0, which TearDown takes as no interrupts.
    options.interrupts.every = static_cast<uint32_t>(std::strtoul(every, nullptr, 10));
  }
}

void DriverTest::TearDown() {
  // Tests session_ directly, since session() would build a machine just to check it.
  if (!session_) return;
  if (session_->kind() == BackendKind::emulated && options.interrupts.every != 0) {
    // The cast is valid only because kind() was tested first.
    const auto& backend = static_cast<const host::EmulatedBackend&>(session_->backend());
    EXPECT_EQ(backend.longest_if_clear_seen(), 0u) << "the driver ran with interrupts disabled";
  }
  const auto& records = session_->machine().guard.records();
  for (const machine::GuardRecord& r : records) {
    ADD_FAILURE() << "guard: " << r.what << " at 0x" << std::hex << r.address << ", " << std::dec
                  << r.size << " bytes";
  }
}

void DriverTest::reset_session() {
  // The records belong to the session's machine, so they must be reported before it is destroyed.
  TearDown();
  session_.reset();
}

host::Session& DriverTest::session() {
  if (!session_) session_ = std::make_unique<host::Session>(options);
  return *session_;
}

host::CallResult DriverTest::call(std::string_view operation, std::initializer_list<uint16_t> words) {
  return session().call(operation, words);
}

uint32_t DriverTest::result(std::string_view operation, std::initializer_list<uint16_t> words) {
  // The lookup comes first because result_value needs the operation to form the value from ax and
  // dx; an unknown name throws before the driver is called.
  const std::optional<host::Operation> op = host::find_operation(operation);
  if (!op) throw std::invalid_argument("unknown operation " + std::string(operation));
  const host::CallResult r = call(operation, words);
  return host::result_value(*op, r.ax, r.dx);
}

hw::FarPtr DriverTest::place(std::vector<uint8_t> bytes, const std::string& label) {
  return session().place(bytes, label);
}

hw::FarPtr DriverTest::place_words(std::initializer_list<uint16_t> words, const std::string& label) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    // Low byte first, as the 8086 stores words: 0x1234 becomes 0x34, 0x12.
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return place(bytes, label);
}

vgw::DriverData DriverTest::state() {
  const std::vector<uint8_t> bytes = session().backend().state_bytes();
  // Both builds lay the record out alike: it holds only 8- and 16-bit fields.
  if (bytes.size() != sizeof(vgw::DriverData)) {
    ADD_FAILURE() << "state record is " << bytes.size() << " bytes, expected "
                  << sizeof(vgw::DriverData);
    // A zeroed record lets the test go on, already failed, without memcpy reading past a short
    // buffer.
    return vgw::DriverData{};
  }
  vgw::DriverData d;
  std::memcpy(&d, bytes.data(), sizeof d);
  return d;
}

uint8_t DriverTest::call_with_buffers(std::string_view operation, uint16_t max_scale) {
  // The nonzero fill shows a status the driver never wrote: it reads back as 0xEE, not 0.
  scratch_seg_block = place_words({0xEEEE}, "scratch_seg");
  status_block = place({0xEE}, "status");
  call(operation, {scratch_seg_block.segment, scratch_seg_block.offset, max_scale,
                        status_block.segment, status_block.offset});
  return read_byte(status_block);
}

void DriverTest::full_screen_window() {
  call("set_window", {0, 0, 1023, 767});
  call("set_origin", {0, 0});
}

std::vector<std::pair<int, int>> DriverTest::lit_pixels() {
  std::vector<std::pair<int, int>> out;
  const machine::Vga& vga = machine().vga;
  for (int y = 0; y < machine::kScreenHeight; ++y) {
    for (int xb = 0; xb < machine::kRowBytes; ++xb) {
      const uint32_t a = uint32_t(y) * machine::kRowBytes + xb;
      // A byte that is zero in all four planes holds eight pixels of colour 0, so the per-pixel
      // reads are skipped.
      if ((vga.plane_byte(0, a) | vga.plane_byte(1, a) | vga.plane_byte(2, a) | vga.plane_byte(3, a)) == 0)
        continue;
      for (int bit = 0; bit < 8; ++bit)
        if (vga.pixel(xb * 8 + bit, y) != 0) out.emplace_back(xb * 8 + bit, y);
    }
  }
  return out;
}

std::vector<uint8_t> DriverTest::offscreen_bytes() {
  std::vector<uint8_t> out;
  // Planes follow one another, 0x8000 bytes each: plane 2, address 0x18010 lands at index 0x10010.
  for (int p = 0; p < 4; ++p)
    for (uint32_t a = 0x18000; a < 0x20000; ++a) out.push_back(machine().vga.plane_byte(p, a));
  return out;
}

std::vector<Card> every_card() {
  std::vector<Card> cards;
  for (const char* adapter : {"ati", "vesa", "vesa:16:2", "vesa:4"}) {
    for (BackendKind b : {BackendKind::native, BackendKind::emulated}) {
      cards.emplace_back(b, *machine::parse_adapter(adapter));
    }
  }
  return cards;
}

void PrintTo(const Card& card, std::ostream* out) {
  *out << host::backend_name(card.backend) << " on " << machine::adapter_name(card.adapter);
}

uint64_t DriverTest::bank_switches() {
  const machine::VgaCounters& c = machine().vga.counters();
  // Six window moves on a two-window card count as three. The division runs on the ATI card too,
  // so windows must not be 0 there.
  return c.bank_register_writes + c.window_moves / options.adapter.windows;
}

std::string backend_param_name(const ::testing::TestParamInfo<Card>& info) {
  std::string name = host::backend_name(info.param.backend);
  if (!info.param.adapter.vesa()) return name;
  name.push_back('_');
  // GoogleTest allows only letters, digits and underscores in parameter names, so colons are
  // replaced.
  for (char c : machine::adapter_name(info.param.adapter)) name.push_back(c == ':' ? '_' : c);
  return name;
}

}  // namespace vgwtest
