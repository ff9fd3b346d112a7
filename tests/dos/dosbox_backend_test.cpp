// The real image under a DOS, a 386 and a VGA that nobody here wrote: VGWHOST
// under DOSBox, where the driver takes its VESA path, must agree with the
// emulated backend on its VESA card (what DOSBox's S3 reports) on every
// script, every byte of both banks of the four planes, catch 486
// instructions and divide errors, refuse damaged images, and be stopped when
// it hangs. These tests need Debian's dosbox: a
// missing one fails them by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/calls/call_file.hpp"
#include "host/dosbox/dosbox_runner.hpp"
#include "host/calls/script_runner.hpp"
#include "host/backends/session.hpp"
#include "tests/dos/dos_test_support.hpp"

namespace {

constexpr uint32_t kPlaneBytes = 0x20000;  // both banks

using dostest::lines_of;

host::DosboxJob job(std::vector<uint8_t> call_file, std::vector<uint8_t> image = {},
                    bool planes = false, std::optional<uint16_t> free_paragraphs = std::nullopt) {
  host::DosboxJob j;
  j.call_file = std::move(call_file);
  j.image = std::move(image);
  j.planes = planes;
  j.free_paragraphs = free_paragraphs;
  return j;
}

struct Case {
  std::string name;
  host::CallScript script;
  bool closes = false;  // the script ends with the driver's memory given back
  host::SessionOptions options{};
};

// The lifecycle with little memory left, where DOS refuses: the status bytes,
// the blocks granted and the filler's arithmetic must come out as they do on
// the emulated DOS.
std::vector<Case> short_of_memory_cases() {
  struct Short {
    uint16_t free;
    const char* script;
  };
  const Short shorts[] = {
      // The table fits, the ScratchBuffer does not: status 8 from DOS.
      {300, "open_display @seg 2 @status\npeek status 1\nget_scratch_buffer\nclose_display\n"},
      // Neither fits.
      {200,
       "alloc_buffers @seg 2 @status\npeek status 1\nfree_buffers\nopen_display @seg 1 @status\n"
       "peek status 1\nclose_display\n"},
      // No table, then the buffer: the display opens without a table.
      {2000,
       "open_display @seg 31 @status\npeek status 1\npeek seg 2\nget_scratch_buffer\nset_scale 2\n"
       "get_scale\nclose_display\n"},
      // Around the filler's own size: L - 2 - n is -1, 0 and 1.
      {1025, "alloc_buffers @seg 1 @status\npeek status 1\nget_scratch_buffer\nfree_buffers\n"},
      {1026, "alloc_buffers @seg 1 @status\npeek status 1\nget_scratch_buffer\nfree_buffers\n"},
      {1027, "alloc_buffers @seg 1 @status\npeek status 1\nget_scratch_buffer\nfree_buffers\n"},
      {0, "open_display @seg 4 @status\npeek status 1\nclose_display\n"},
  };
  std::vector<Case> cases;
  for (const Short& sh : shorts) {
    Case c;
    c.name = std::to_string(sh.free) + " paragraphs free";
    c.script =
        host::parse_call_script(std::string("data seg zero 2\ndata status zero 1\n") + sh.script,
                                "short" + std::to_string(sh.free) + ".calls");
    c.closes = true;
    c.options.free_paragraphs = sh.free;
    cases.push_back(std::move(c));
  }
  return cases;
}

// The emulated backend's side of a case: its output and its machine.
struct Emulated {
  std::string output;
  std::unique_ptr<host::Session> session;
};

Emulated play_emulated(const Case& c) {
  host::SessionOptions options = c.options;
  options.backend = host::BackendKind::emulated;
  options.adapter = machine::AdapterConfig{machine::AdapterKind::vesa};
  Emulated e;
  e.session = std::make_unique<host::Session>(options);
  std::ostringstream out;
  out << "driver_entry -> " << e.session->entry_result() << "\n";
  host::run_call_script(c.script, *e.session, {}, out);
  e.output = out.str();
  return e;
}

// The examples, and the cases short of memory.
std::vector<Case> example_cases() {
  std::vector<Case> cases;
  for (const auto& entry : std::filesystem::directory_iterator(VGW_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".calls") continue;
    const host::CallScript script = host::read_call_script(entry.path().string());
    const bool closes =
        !script.statements.empty() && script.statements.back().name == "close_display";
    cases.push_back({entry.path().filename().string(), script, closes});
  }
  for (Case& c : short_of_memory_cases()) cases.push_back(std::move(c));
  return cases;
}

// Generated scripts over the whole screen: the cursor across rows 511/512,
// saved regions, read-back of any rows.
std::vector<Case> generated_cases() {
  std::vector<Case> cases;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    const bool close = seed % 3 != 0;
    Case c{"generated seed " + std::to_string(seed),
           host::parse_call_script(dostest::generated_script(seed, close, seed % 5 != 0),
                                   "seed" + std::to_string(seed) + ".calls"),
           close};
    // Now and then the host that wants the notice and the block resized.
    if (seed % 4 == 0) c.options.host_magic = seed % 8 == 0 ? 0 : 0xA55B;
    cases.push_back(std::move(c));
  }
  return cases;
}

// Plays the cases on the emulated VESA card and, all in one DOSBox run, under
// DOSBox's DOS: the same results, memory chain and free memory, the same path
// chosen, and the whole screen alike.
void expect_dosbox_agrees(const std::vector<Case>& cases) {
  std::vector<Emulated> emulated;
  std::vector<host::DosboxJob> jobs;
  for (const Case& c : cases) {
    emulated.push_back(play_emulated(c));
    jobs.push_back(job(host::compile_call_file(c.script, c.options.host_magic), {}, true,
                       c.options.free_paragraphs));
  }

  const std::vector<host::DosboxOutcome> outcomes = host::run_in_dosbox(jobs);
  std::cout << "[ dosbox   ] " << jobs.size()
            << " call files in one DOSBox run: " << host::last_dosbox_seconds() << " s\n";
  ASSERT_EQ(outcomes.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const host::DosboxOutcome& o = outcomes[i];
    ASSERT_TRUE(o.finished) << o.output;
    EXPECT_FALSE(o.fault) << *o.fault;
    EXPECT_FALSE(o.error) << *o.error;
    EXPECT_EQ(o.results, lines_of(emulated[i].output));
    EXPECT_TRUE(o.chain_intact) << o.report("memory chain");
    EXPECT_NE(o.report("DOS loaded the image at ").find(" and applied its "), std::string::npos)
        << o.output;
    if (cases[i].closes) {
      EXPECT_EQ(o.free_memory_restored, true) << o.report("free memory");
    }
    const machine::Machine& m = emulated[i].session->machine();
    const auto set = [&](uint8_t function, uint8_t al) {
      return std::any_of(m.bios.log().begin(), m.bios.log().end(),
                         [&](const machine::BiosCall& c) { return c.function == function && c.al == al; });
    };
    // The driver chose its path under DOSBox as on the model's card: VESA,
    // or mode 0x55 where no ScratchBuffer held the VESA BIOS's blocks.
    EXPECT_EQ(o.report("the driver set "), set(0x4F, 0x02)   ? "the driver set VESA mode 0104 (a VESA window)"
                                           : set(0x00, 0x55) ? "the driver set mode 0055 (the ATI bank register)"
                                                             : "");
    const auto& planes = m.vga.planes();
    if (m.bios.log().empty()) {
      EXPECT_TRUE(o.planes.empty()) << "planes from a display never opened";
      continue;
    }
    ASSERT_EQ(o.planes.size(), 4 * kPlaneBytes);
    for (int p = 0; p < 4; ++p) {
      for (uint32_t a = 0; a < kPlaneBytes; ++a) {
        if (planes[p][a] != o.planes[p * kPlaneBytes + a]) {
          ADD_FAILURE() << "plane " << p << " differs first at bank " << a / 0x10000 << ", offset 0x"
                        << std::hex << a % 0x10000 << std::dec << ": emulated " << int(planes[p][a])
                        << ", DOSBox " << int(o.planes[p * kPlaneBytes + a]);
          break;
        }
      }
    }
  }
}

TEST(DosboxBackend, AgreesWithTheEmulatedVesaCardOnTheExamples) {
  expect_dosbox_agrees(example_cases());
}

TEST(DosboxBackend, AgreesWithTheEmulatedVesaCardOnTheWholeScreen) {
  expect_dosbox_agrees(generated_cases());
}

// An instruction the 386 lacks, planted in front of slot 18's entry (a 486
// would run it and go on), and a division by zero: VGWHOST names the slot.
TEST(DosboxBackend, ReportsInvalidOpcodesAndDivideErrorsWithTheirSlot) {
  struct Plant {
    const char* what;
    std::vector<uint8_t> code;
    bool then_enter;
    const char* fault;
    const char* where;  // image offset of the faulting instruction, and the call
  };
  const char* in_slot = " in no_operation (slot 18), line 2";
  const Plant plants[] = {
      {"WBINVD", {0x0F, 0x09}, true, "invalid opcode at ", ":0057"},
      {"BSWAP EAX", {0x66, 0x0F, 0xC8}, true, "invalid opcode at ", ":0057"},
      {"XADD AX, CX", {0x0F, 0xC1, 0xC8}, true, "invalid opcode at ", ":0057"},
      {"DIV CX with CX = 0", {0x31, 0xC9, 0xF7, 0xF1}, false, "divide error at ", ":0059"},
  };
  const host::CallScript script = host::parse_call_script(
      "get_colour\n"
      "no_operation 1 2 3\n"
      "get_colour\n",
      "plant.calls");
  std::vector<host::DosboxJob> jobs;
  for (const Plant& p : plants) {
    jobs.push_back(job(host::compile_call_file(script),
                       dostest::image_with_planted_slot(18, p.code, p.then_enter)));
  }
  const std::vector<host::DosboxOutcome> outcomes = host::run_in_dosbox(jobs);
  for (size_t i = 0; i < std::size(plants); ++i) {
    SCOPED_TRACE(plants[i].what);
    const host::DosboxOutcome& o = outcomes[i];
    ASSERT_TRUE(o.fault) << o.output;
    EXPECT_EQ(o.fault->rfind(plants[i].fault, 0), 0u) << *o.fault;
    // The fault is at the planted instruction in the image's segment.
    EXPECT_NE(o.fault->find(std::string(plants[i].where) + in_slot), std::string::npos) << *o.fault;
    ASSERT_EQ(o.results.size(), 2u) << o.output;  // driver_entry and the first get_colour
    EXPECT_EQ(o.results[1], "get_colour -> 15");
    EXPECT_TRUE(o.chain_intact) << o.output;
  }
}

TEST(DosboxBackend, VgwhostRefusesDamagedImagesBeforeDosLoadsThem) {
  const std::vector<uint8_t> good = dostest::image_file();
  auto damaged = [&](auto change) {
    std::vector<uint8_t> f = good;
    change(f);
    return f;
  };
  auto set16 = [](std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  struct Damage {
    const char* what;
    std::vector<uint8_t> image;
    const char* message;
  };
  const Damage damages[] = {
      {"signature", damaged([](auto& f) { f[0] = 'X', f[1] = 'Y'; }),
       "not an MZ executable (signature 0x5958)"},
      {"size", damaged([&](auto& f) { set16(f, 4, 0x0100); }),  // 128 KB
       "bytes does not fit its block of 64512 bytes"},
      {"relocation", damaged([&](auto& f) { set16(f, 0x1E, 0xFFF0), set16(f, 0x1E + 2, 0); }),
       "relocation item 0 at 0000:FFF0 lies outside the"},
      {"truncated", damaged([](auto& f) { f.resize(f.size() - 100); }),
       "truncated: the size fields give"},
  };
  const host::CallScript script = host::parse_call_script("get_colour\n", "refuse.calls");
  std::vector<host::DosboxJob> jobs;
  for (const Damage& d : damages) jobs.push_back(job(host::compile_call_file(script), d.image));
  const std::vector<host::DosboxOutcome> outcomes = host::run_in_dosbox(jobs);
  for (size_t i = 0; i < std::size(damages); ++i) {
    SCOPED_TRACE(damages[i].what);
    const host::DosboxOutcome& o = outcomes[i];
    ASSERT_TRUE(o.error) << o.output;
    EXPECT_NE(o.error->find(damages[i].message), std::string::npos) << *o.error;
    EXPECT_TRUE(o.results.empty()) << "the driver was called: " << o.output;
  }
}

TEST(DosboxBackend, AHangingDriverIsStoppedAtTheTimeout) {
  const host::CallScript script =
      host::parse_call_script("get_colour\nno_operation 0 0 0\n", "hang.calls");
  const host::DosboxJob hang = job(host::compile_call_file(script),
                                   dostest::image_with_planted_slot(18, {0xEB, 0xFE}, false));
  host::DosboxOptions options;
  options.timeout_seconds = 6;
  const auto start = std::chrono::steady_clock::now();
  try {
    host::run_in_dosbox({hang}, options);
    FAIL() << "a hanging driver came back";
  } catch (const host::DosboxError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("dosbox did not finish within 6 s and was stopped"), std::string::npos)
        << what;
    EXPECT_NE(what.find("after its output line 'get_colour -> 15'"), std::string::npos) << what;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
