// Our VESA BIOS model against DOSBox's S3 VESA BIOS: the information block
// and the mode block of mode 0x104 that the driver's open_display has the
// BIOS fill in the ScratchBuffer, read back by the host, and the mode set's
// "keep memory" bit, seen in a saved region that outlives a close and an open.
// Where the two cards differ by design, the test names the difference.
#include <gtest/gtest.h>

#include <sstream>

#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/calls/script_runner.hpp"
#include "host/backends/session.hpp"
#include "tests/dos/dos_test_support.hpp"

namespace {

// The ScratchBuffer's first 512 bytes hold the information block, the next
// 256 the mode block: far pointers to both, the segment filled in by
// open_display and alloc_buffers.
constexpr const char* kBlocksScript =
    "data info words 0 0\n"
    "data mode words 0x200 0\n"
    "data status zero 1\n"
    "open_display @info+2 1 @status\n"
    "alloc_buffers @mode+2 1 @status\n"
    "peekptr info 32\n"
    "peekptr mode 32\n"
    "close_display\n";

// A region saved, the display closed and opened again, the region restored.
constexpr const char* kKeptScript =
    "data seg zero 2\n"
    "data status zero 1\n"
    "open_display @seg 1 @status\n"
    "set_window 0 0 1023 767\n"
    "set_origin 0 0\n"
    "set_colour 5\n"
    "fill_rect 0 0 1023 767\n"
    "save_region 8 20 900 240\n"
    "close_display\n"
    "open_display @seg 1 @status\n"
    "restore_region\n";

using dostest::lines_of;

// The bytes of the line "NAME -> SSSS:OOOO: xx xx ...".
std::vector<uint8_t> peeked(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines) {
    if (l.rfind(name + " -> ", 0) != 0) continue;
    std::istringstream in(l.substr(l.find(": ") + 2));
    std::vector<uint8_t> bytes;
    for (std::string hex; in >> hex;) bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
    return bytes;
  }
  return {};
}

host::SessionOptions vesa_card() {
  host::SessionOptions o;
  o.adapter = machine::AdapterConfig{machine::AdapterKind::vesa};
  return o;
}

TEST(VesaProbe, TheModelAnswersAsDosboxsVesaBiosDoes) {
  const host::CallScript blocks = host::parse_call_script(kBlocksScript, "blocks.calls");
  const host::CallScript kept = host::parse_call_script(kKeptScript, "kept.calls");
  host::DosboxJob a, b;
  a.call_file = host::compile_call_file(blocks);
  a.planes = false;
  b.call_file = host::compile_call_file(kept);
  const std::vector<host::DosboxOutcome> dosbox = host::run_in_dosbox({a, b});
  ASSERT_EQ(dosbox.size(), 2u);

  host::Session model(vesa_card());
  std::ostringstream out;
  host::run_call_script(blocks, model, {}, out);
  const std::vector<std::string> ours = lines_of(out.str());

  const std::vector<uint8_t> info_d = peeked(dosbox[0].results, "info"), info_m = peeked(ours, "info");
  const std::vector<uint8_t> mode_d = peeked(dosbox[0].results, "mode"), mode_m = peeked(ours, "mode");
  ASSERT_EQ(info_d.size(), 32u) << dosbox[0].output;
  ASSERT_EQ(mode_d.size(), 32u) << dosbox[0].output;
  ASSERT_EQ(info_m.size(), 32u);
  ASSERT_EQ(mode_m.size(), 32u);
  const auto word = [](const std::vector<uint8_t>& b, int at) { return b[at] | b[at + 1] << 8; };

  // The information block: the signature alike; DOSBox is a VBE 2.0 BIOS of
  // 2 MB, the model a VBE 1.2 BIOS of 512 KB, and each keeps its OEM name and
  // mode list in its own ROM.
  EXPECT_EQ(std::vector<uint8_t>(info_d.begin(), info_d.begin() + 4),
            std::vector<uint8_t>(info_m.begin(), info_m.begin() + 4));
  EXPECT_EQ(word(info_d, 4), 0x0200);
  EXPECT_EQ(word(info_m, 4), 0x0102);
  EXPECT_EQ(word(info_d, 0x12), 32);
  EXPECT_EQ(word(info_m, 0x12), 8);

  // The mode block of mode 0x104, byte by byte, but for the window
  // function's address (DOSBox's lies at F000, in its system BIOS) and the
  // image pages, which follow the memory size.
  for (int at = 0; at < 0x1F; ++at) {
    SCOPED_TRACE(testing::Message() << "mode block byte 0x" << std::hex << at);
    if (at >= 0x0C && at < 0x10) continue;
    if (at == 0x1D) continue;
    EXPECT_EQ(int(mode_m[at]), int(mode_d[at]));
  }
  EXPECT_EQ(word(mode_d, 0x0E), 0xF000);
  EXPECT_EQ(mode_d[0x1D], 4);  // five images of 96 KB a plane in 512 KB
  EXPECT_EQ(mode_m[0x1D], 0);

  // Mode 0x104 asked for with bit 15: DOSBox keeps video memory, as the model
  // does, and the region saved before the close comes back whole.
  host::Session kept_model(vesa_card());
  std::ostringstream ignored;
  host::run_call_script(kept, kept_model, {}, ignored);
  const host::DosboxOutcome& k = dosbox[1];
  ASSERT_EQ(k.planes.size(), 4u * 0x20000) << k.output;
  for (int p = 0; p < 4; ++p) {
    const auto& plane = kept_model.machine().vga.planes()[p];
    EXPECT_TRUE(std::equal(plane.begin(), plane.end(), k.planes.begin() + p * 0x20000)) << "plane " << p;
  }
}

}  // namespace
