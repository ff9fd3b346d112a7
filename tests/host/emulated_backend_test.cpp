// The emulated backend on a tiny hand-assembled image laid out like the
// driver's (near jump at 0, function table at 0x73, entry code at 0xDB): the
// far-call frame, the machine models behind ports, window and interrupts, and
// the faults that end a call.
#include "host/backends/emulated_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/dispatch.hpp"
#include "host/backends/memory_map.hpp"
#include "machine/machine.hpp"
#include "tests/host/mz_bytes.hpp"

namespace {

using host::DriverFault;
using host::EmulatedBackend;

std::string hex4(uint32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
  return text;
}

// Image offsets of the tiny driver's data.
constexpr uint16_t kSavedEsp = 0x0010;   // dword
constexpr uint16_t kRelocated = 0x0014;  // word holding 1 plus the load segment
constexpr uint16_t kSavedSs = 0x0016;
constexpr uint16_t kStackTop = 0x0800;  // the header's SP; the stack's bottom is 0x0400
constexpr uint16_t kImageBytes = 0x0800;

// Slots of the tiny driver, each with its routine.
enum Slot : unsigned {
  kFaultUnsupportedDos = 0,  // mov ah,4Ch; int 21h
  kFaultDivide = 1,
  kFaultHlt = 2,
  kFaultUnmappedWrite = 3,
  kFaultRunaway = 4,
  kFaultClobberBx = 5,
  kFaultSoftwareInterrupt = 6,  // int 16h
  kPortsAndWindow = 7,
  kFaultInvalidOpcode = 8,
  kBiosGetMode = 9,
  kDosAllocate = 10,
  kFaultClobberDs = 11,
  kFaultRemovesTooFew = 12,
  kFaultOut32 = 13,
  kFaultRomWrite = 14,
  kFaultStackOverflow = 15,
  kStackSwitch = 16,
  kFaultWindowEnd = 17,
  kClean = 18,
  kFaultEspUpperHalf = 19,
  kLoop = 20,           // 500 rounds of LOOP
  kInterruptsOff = 24,  // five instructions between CLI and STI
  kFaultFlags = 25,     // stc
  kFaultStackDip = 26,  // below the bottom and back within one run of instructions
};

struct TinyDriver {
  std::vector<uint8_t> image = std::vector<uint8_t>(0xDB, 0);
  uint16_t invalid_opcode_at = 0;
  uint16_t divide_at = 0;
  uint16_t hlt_at = 0;

  uint16_t add(std::initializer_list<uint8_t> code) {
    const uint16_t at = static_cast<uint16_t>(image.size());
    image.insert(image.end(), code);
    return at;
  }
  void slot(unsigned n, std::initializer_list<uint8_t> code) {
    vgwtest::put_word(image, 0x73 + 2 * n, add(code));
  }

  TinyDriver() {
    image[0] = 0xE9;  // jmp near 0x00DB
    vgwtest::put_word(image, 1, 0x00DB - 3);
    vgwtest::put_word(image, kRelocated, 0x0001);
    // driver_entry: writes 13 through the far pointer, returns 0x04C5 in AX
    // and the relocated word in DX.
    add({0x55,                              // push bp
         0x89, 0xE5,                        // mov bp, sp
         0x06,                              // push es
         0x53,                              // push bx
         0xC4, 0x5E, 0x06,                  // les bx, [bp+6]
         0x26, 0xC7, 0x07, 0x0D, 0x00,      // mov word [es:bx], 13
         0x5B,                              // pop bx
         0x07,                              // pop es
         0x5D,                              // pop bp
         0xB8, 0xC5, 0x04,                  // mov ax, 0x04C5
         0x2E, 0x8B, 0x16, 0x14, 0x00,      // mov dx, [cs:0x0014]
         0xCA, 0x04, 0x00});                // retf 4
    invalid_opcode_at = add({0x0F, 0x0B});  // ud2: every slot not given a routine
    for (unsigned n = 0; n < vgw::kSlotCount; ++n) {
      vgwtest::put_word(image, 0x73 + 2 * n, invalid_opcode_at);
    }

    slot(kClean, {0xB8, 0x34, 0x12,    // mov ax, 0x1234
                  0xBA, 0x78, 0x56,    // mov dx, 0x5678
                  0xCA, 0x06, 0x00});  // retf 6
    slot(kFaultDivide, {0x31, 0xC0,    // xor ax, ax
                        0xF6, 0xF0});  // div al
    divide_at = static_cast<uint16_t>(image.size() - 2);
    slot(kFaultUnmappedWrite, {0xB8, 0x00, 0xB8,                      // mov ax, 0xB800
                               0x8E, 0xC0,                            // mov es, ax
                               0x26, 0xC6, 0x06, 0x00, 0x00, 0x5A});  // mov byte [es:0], 0x5A
    slot(kFaultRunaway, {0xEB, 0xFE});                                // jmp $
    slot(kFaultRemovesTooFew, {0xCA, 0x02, 0x00});                    // retf 2, of four bytes
    slot(kFaultClobberBx, {0xBB, 0x01, 0x00, 0xCB});                  // mov bx, 1; retf
    slot(kFaultClobberDs, {0x8C, 0xC8,                                // mov ax, cs
                           0x8E, 0xD8,                                // mov ds, ax
                           0xCA, 0x08, 0x00});                        // retf 8
    slot(kFaultOut32, {0xBA, 0xC4, 0x03,                              // mov dx, 0x3C4
                       0x66, 0xEF});                                  // out dx, eax
    slot(kFaultRomWrite, {0xB8, 0x00, 0xC0,                           // mov ax, 0xC000
                          0x8E, 0xC0,                                 // mov es, ax
                          0x26, 0xC6, 0x06, 0x00, 0x00, 0x00});       // mov byte [es:0], 0
    slot(kFaultSoftwareInterrupt, {0xCD, 0x16});                      // int 16h
    slot(kFaultUnsupportedDos, {0xB4, 0x4C, 0xCD, 0x21});             // mov ah, 4Ch; int 21h
    slot(kFaultWindowEnd, {0xB8, 0x00, 0xA0,                          // mov ax, 0xA000
                           0x8E, 0xC0,                                // mov es, ax
                           0x26, 0xA1, 0xFF, 0xFF});                  // mov ax, [es:0xFFFF]
    slot(kFaultHlt, {0xF4});
    hlt_at = static_cast<uint16_t>(image.size() - 1);
    slot(kFaultStackOverflow, {0x8C, 0xC8,                          // mov ax, cs
                               0x8E, 0xD0,                          // mov ss, ax
                               0x66, 0xBC, 0x02, 0x04, 0x00, 0x00,  // mov esp, 0x0402
                               0x50,                                // push ax
                               0x50,                                // push ax: below 0x0400
                               0xCB});                              // retf
    // The lowest SP lies between pushes and pops that follow a load of SP
    // without a jump between: it is caught all the same.
    slot(kFaultStackDip, {0x8C, 0xC8,                          // mov ax, cs
                          0x8E, 0xD0,                          // mov ss, ax
                          0x66, 0xBC, 0x00, 0x06, 0x00, 0x00,  // mov esp, 0x0600
                          0xBC, 0x04, 0x04,                    // mov sp, 0x0404
                          0x50, 0x50, 0x50,                    // push ax (x3): down to 0x03FE
                          0x58, 0x58, 0x58,                    // pop ax (x3): back to 0x0404
                          0xCB});                              // retf
    slot(kFaultEspUpperHalf, {0x8C, 0xC8,                           // mov ax, cs
                              0x8E, 0xD0,                           // mov ss, ax
                              0xBC, 0x00, 0x06,  // mov sp, 0x0600: ESP keeps the host's upper half
                              0x90});            // nop

    // A stack switch as the far entries make it: the instruction after
    // `mov ss` still runs on the host's SP.
    slot(kStackSwitch, {0x66, 0x2E, 0x89, 0x26, 0x10, 0x00,  // mov [cs:0x0010], esp
                        0x2E, 0x8C, 0x16, 0x16, 0x00,        // mov [cs:0x0016], ss
                        0x8C, 0xC8,                          // mov ax, cs
                        0x8E, 0xD0,                          // mov ss, ax
                        0x66, 0xBC, 0x00, 0x08, 0x00, 0x00,  // mov esp, 0x0800
                        0x66, 0x53,                          // push ebx
                        0x66, 0x5B,                          // pop ebx
                        0x2E, 0x8E, 0x16, 0x16, 0x00,        // mov ss, [cs:0x0016]
                        0x66, 0x2E, 0x8B, 0x26, 0x10, 0x00,  // mov esp, [cs:0x0010]
                        0xCB});                              // retf

    slot(kPortsAndWindow, {0xBA, 0xC4, 0x03,  // mov dx, 0x3C4
                           0xB8, 0x02, 0x05,  // mov ax, 0x0502: map mask 5
                           0xEF,              // out dx, ax
                           0xBA, 0xCE, 0x01,  // mov dx, 0x1CE
                           0xB8, 0xB2, 0x12,  // mov ax, 0x12B2: write bank 1, read bank 0
                           0xEF,              // out dx, ax
                           0xBA, 0xCE, 0x03,  // mov dx, 0x3CE
                           0xB0, 0x08,        // mov al, 8
                           0xEE,              // out dx, al
                           0x9C,              // pushf
                           0x42,              // inc dx
                           0x9D,              // popf
                           0xEC,              // in al, dx: the bit mask
                           0x88, 0xC2,        // mov dl, al
                           0x06,              // push es
                           0xB8, 0x00, 0xA0,  // mov ax, 0xA000
                           0x8E, 0xC0,        // mov es, ax
                           0x26, 0xC7, 0x06, 0x30, 0x00, 0x34, 0x12,  // mov word [es:0x30], 0x1234
                           0x26, 0xA1, 0x20, 0x00,                    // mov ax, [es:0x20]
                           0x07,                                      // pop es
                           0xCB});                                    // retf
    slot(kLoop, {0x51,              // push cx
                 0xB9, 0xF4, 0x01,  // mov cx, 500
                 0xE2, 0xFE,        // loop $
                 0x59,              // pop cx
                 0xCA, 0x04, 0x00});  // retf 4
    slot(kInterruptsOff, {0xFA,                          // cli
                          0x90, 0x90, 0x90, 0x90, 0x90,  // nop x 5
                          0xFB,                          // sti
                          0x90,                          // nop
                          0xCA, 0x04, 0x00});            // retf 4
    slot(kFaultFlags, {0xF9,                // stc
                       0xCA, 0x02, 0x00});  // retf 2
    slot(kDosAllocate, {0x55,                                         // push bp
                        0x89, 0xE5,                                   // mov bp, sp
                        0x9C,                                         // pushf
                        0x53,                                         // push bx
                        0x8B, 0x5E, 0x06,                             // mov bx, [bp+6]
                        0xB4, 0x48,                                   // mov ah, 48h
                        0xF9,                // stc: DOS must clear it on success
                        0xCD, 0x21,          // int 21h
                        0xBA, 0x00, 0x00,    // mov dx, 0
                        0x73, 0x02,          // jnc +2
                        0x89, 0xDA,          // mov dx, bx: the largest free block
                        0x5B,                // pop bx
                        0x9D,                // popf
                        0x5D,                // pop bp
                        0xCA, 0x02, 0x00});  // retf 2
    slot(kBiosGetMode, {0x53,                // push bx
                        0xB4, 0x0F,          // mov ah, 0Fh
                        0xCD, 0x10,          // int 10h
                        0x88, 0xFA,          // mov dl, bh
                        0x5B,                // pop bx
                        0xCB});              // retf
    // The private stack lies above all code.
    EXPECT_LE(image.size(), kStackTop - host::kPrivateStackBytes);
    image.resize(kImageBytes, 0);
  }

  std::vector<uint8_t> file() const {
    vgwtest::MzLayout layout;
    layout.image = image;
    layout.relocations = {{kRelocated, 0x0000}};
    layout.sp = kStackTop;
    return vgwtest::build_mz(layout);
  }
};

class EmulatedBackendTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kHostStackTop = 0xFFF0;

  machine::Machine m;
  TinyDriver driver;
  host::MzFile image = host::MzFile::parse(driver.file());
  uint16_t host_segment = 0;
  uint16_t load_segment = 0;
  std::unique_ptr<EmulatedBackend> backend;

  void SetUp() override {
    m.bios.install();
    m.dos.init_arena(host::kArenaFirstMcb, host::kArenaEnd);
    m.dos.set_owner(host::kHostPsp);
    host_segment = m.dos.allocate(host::kHostBlockParagraphs).ax;
    load_segment = m.dos.allocate(image.load_paragraphs()).ax;
    m.dos.clear_log();
    backend = make(kHostStackTop);
    m.guard.own(machine::linear(load_segment, 0), machine::linear(load_segment, 0) + kImageBytes,
                "image");
  }

  std::unique_ptr<EmulatedBackend> make(uint16_t stack_top) {
    auto b = std::make_unique<EmulatedBackend>(m, host_segment, stack_top);
    b->load(image, load_segment);
    return b;
  }

  host::CallResult call(unsigned slot, std::vector<uint16_t> words = {}) {
    if (words.empty()) words.resize(vgw_slot_words[slot], 0);
    return backend->call_slot(slot, words);
  }

  // The message of the fault that ends the call, or "" if it returns.
  std::string fault_of(unsigned slot, std::vector<uint16_t> words = {}) {
    try {
      call(slot, std::move(words));
    } catch (const DriverFault& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(EmulatedBackendTest, EntryGetsItsFarPointerOnARelocatedImage) {
  const uint16_t info = 0x0100;  // in the host's data area
  const uint32_t info_at = machine::linear(host_segment, info);
  const host::CallResult r = backend->call_entry(host_segment, info);
  EXPECT_EQ(m.memory.read16(info_at), 13);
  EXPECT_EQ(r.ax, 0x04C5);
  EXPECT_EQ(r.dx, load_segment + 1);
  EXPECT_EQ(r.instructions, 13u);  // the jump at offset 0 and the routine
  // The block was not handed to the driver: the guard saw the one write, and
  // nothing of the pushes on the host's stack.
  ASSERT_EQ(m.guard.records().size(), 1u);
  EXPECT_EQ(m.guard.records()[0].address, info_at);
  EXPECT_EQ(m.guard.records()[0].size, 2u);
  EXPECT_FALSE(m.guard.armed());

  m.guard.own(info_at, info_at + 10, "info");
  m.guard.clear_records();
  backend->call_entry(host_segment, info);
  EXPECT_TRUE(m.guard.records().empty());
}

TEST_F(EmulatedBackendTest, CleanCallReturnsAxDxAndItsInstructionCount) {
  const host::CallResult r = call(kClean, {1, 2, 3});
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(r.dx, 0x5678);
  EXPECT_EQ(r.instructions, 3u);
  EXPECT_TRUE(m.guard.records().empty());
}

TEST_F(EmulatedBackendTest, FaultsNameTheSlotTheWordsAndTheCause) {
  backend->set_instruction_budget(100000);
  const std::string load = hex4(load_segment);
  struct Case {
    unsigned slot;
    std::vector<uint16_t> words;
    std::string message;  // after "slot N (name) words [..]: "
  };
  const Case cases[] = {
      {kFaultDivide, {}, "divide error at " + load + ":" + hex4(driver.divide_at)},
      {kFaultUnmappedWrite, {}, "unmapped write at 0xB8000 (1-byte access)"},
      {kFaultRomWrite, {0x0001, 0x0002}, "write to read-only memory at 0xC0000"},
      {kFaultRunaway, {}, "runaway: more than 100000 instructions"},
      {kFaultRemovesTooFew, {0x0001, 0xBEEF}, "removed 2 bytes, expected 4"},
      {kFaultClobberBx, {}, "registers not preserved: EBX 0xEBB50B0B -> 0xEBB50001"},
      {kFaultClobberDs, {1, 2, 3, 4}, "registers not preserved: DS 0xB000 -> 0x" + load},
      {kFaultFlags, {7}, "registers not preserved: EFLAGS 0x00000602 -> 0x00000603"},
      {kFaultStackOverflow, {}, "private stack overflow: SP 0x03FE below its bottom 0x0400"},
      {kFaultStackDip, {}, "private stack overflow: SP 0x03FE below its bottom 0x0400"},
      {kFaultEspUpperHalf, {1, 2, 3, 4}, "ESP is 0xE5E50600 on the private stack"},
      {kFaultInvalidOpcode,
       {0x0105},
       "invalid opcode at " + load + ":" + hex4(driver.invalid_opcode_at)},
      {kFaultOut32, {1, 2, 3}, "32-bit OUT to port 03C4h"},
      {kFaultSoftwareInterrupt, {1, 2, 3, 4}, "unhandled interrupt 16h"},
      {kFaultUnsupportedDos, {5, 4, 3, 2, 1}, "unsupported DOS function 4Ch"},
      {kFaultWindowEnd, {}, "unmapped read at 0xB0000"},  // a word across the window's end
      {kFaultHlt,
       {5, 4, 3, 2, 1},
       "stopped at " + load + ":" + hex4(driver.hlt_at + 1u) + " without returning to the host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<uint16_t> words = c.words;
    if (words.empty()) words.resize(vgw_slot_words[c.slot], 0);
    const std::string message = fault_of(c.slot, words);
    ASSERT_EQ(message.rfind("slot " + std::to_string(c.slot) + " (", 0), 0u) << message;
    std::string listed = "words [";
    for (size_t i = 0; i < words.size(); ++i) listed += (i ? " 0x" : "0x") + hex4(words[i]);
    EXPECT_NE(message.find(listed + "]: " + c.message), std::string::npos) << message;
    EXPECT_FALSE(m.guard.armed());
    // The backend is fit for the next call.
    EXPECT_EQ(fault_of(kClean), "");
  }
  EXPECT_NE(fault_of(kFaultRemovesTooFew, {0x0001, 0xBEEF})
                .find("slot 12 (set_origin) words [0x0001 0xBEEF]: removed 2 bytes, expected 4"),
            std::string::npos);
}

TEST_F(EmulatedBackendTest, PortsAndWindowReachTheVgaModel) {
  m.vga.set_mode_55();
  for (int plane = 0; plane < 4; ++plane) {
    m.vga.set_plane_byte(plane, 0x20, static_cast<uint8_t>(0x10 + plane));
    m.vga.set_plane_byte(plane, 0x21, static_cast<uint8_t>(0x20 + plane));
  }
  m.vga.counters() = {};

  const host::CallResult r = call(kPortsAndWindow);
  EXPECT_EQ(m.vga.sequencer(2), 0x05);
  EXPECT_EQ(m.vga.extended(0xB2), 0x12);
  EXPECT_EQ(r.dx & 0xFF, m.vga.graphics(8));  // IN returned the register's value
  // The word read reached the adapter as two byte reads, in ascending order.
  EXPECT_EQ(r.ax, 0x2010);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(m.vga.latch(plane), 0x20 + plane);
  // The word write went to bank 1 of planes 0 and 2, low byte first.
  for (int plane = 0; plane < 4; ++plane) {
    const bool enabled = plane == 0 || plane == 2;
    EXPECT_EQ(m.vga.plane_byte(plane, 0x10030), enabled ? 0x34 : 0x00) << plane;
    EXPECT_EQ(m.vga.plane_byte(plane, 0x10031), enabled ? 0x12 : 0x00) << plane;
  }
  const machine::VgaCounters& n = m.vga.counters();
  EXPECT_EQ(n.port_writes, 3u);
  EXPECT_EQ(n.bank_register_writes, 1u);
  EXPECT_EQ(n.window_reads, 2u);
  EXPECT_EQ(n.window_writes, 2u);
}

TEST_F(EmulatedBackendTest, InterruptsReachDosAndBios) {
  // 48h succeeds: AX the segment, carry cleared (DX 0).
  host::CallResult r = call(kDosAllocate, {0x0010});
  ASSERT_EQ(m.dos.log().size(), 1u);
  EXPECT_EQ(m.dos.log()[0].function, 0x48);
  EXPECT_EQ(m.dos.log()[0].bx, 0x0010);
  EXPECT_FALSE(m.dos.log()[0].reply.carry);
  EXPECT_EQ(r.ax, m.dos.log()[0].reply.ax);
  EXPECT_EQ(r.dx, 0);
  // 48h fails: carry set, AX error 8, BX the largest free block.
  r = call(kDosAllocate, {0xFFFF});
  EXPECT_EQ(r.ax, machine::Dos::kErrorNoMemory);
  EXPECT_EQ(r.dx, m.dos.largest_free());
  EXPECT_NE(r.dx, 0);

  r = call(kBiosGetMode);
  ASSERT_EQ(m.bios.log().size(), 1u);
  EXPECT_EQ(m.bios.log()[0].function, 0x0F);
  EXPECT_EQ(r.ax & 0xFF, m.bios.mode());
  EXPECT_EQ(r.ax >> 8, 80);
  EXPECT_EQ(r.dx & 0xFF, m.bios.page());
}

TEST_F(EmulatedBackendTest, StackSwitchOnALowHostStackIsNoOverflow) {
  // With the host's SP below the private stack's bottom, the instruction
  // between `mov ss` and `mov esp` must not count as an overflow.
  image.symbols["vgw::g_driver"] = kSavedEsp;
  image.symbol_sizes["vgw::g_driver"] = 8;
  backend = make(0x0080);
  const host::CallResult r = call(kStackSwitch);
  EXPECT_EQ(r.instructions, 10u);
  EXPECT_TRUE(m.guard.records().empty());
  // One push of four bytes on the private stack, and the 386 clocks of the
  // ten instructions: the retf lands on the host's HLT, one component.
  EXPECT_EQ(r.stack_bytes, 4u);
  EXPECT_EQ(backend->deepest_stack(kStackSwitch), 4u);
  EXPECT_EQ(backend->deepest_stack(kClean), 0u);
  EXPECT_EQ(r.clocks, 4u + 3 + 2 + 2 + 3 + 3 + 5 + 6 + 6 + 19);

  // The state bytes are the symbol's bytes in the loaded image: here the
  // host's ESP and SS as the routine saved them, and the relocated word.
  const std::vector<uint8_t> state = backend->state_bytes();
  ASSERT_EQ(state.size(), 8u);
  const auto word = [&](size_t at) {
    return static_cast<uint16_t>(state[at] | state[at + 1] << 8);
  };
  EXPECT_EQ(word(0), 0x0080 - 4);  // below the return address
  EXPECT_EQ(word(2), 0xE5E5);      // the upper half the host left in ESP
  EXPECT_EQ(word(4), load_segment + 1);
  EXPECT_EQ(word(6), host_segment);
}

// ---- Injected hardware interrupts ------------------------------------------

TEST_F(EmulatedBackendTest, InjectedInterruptsComeBetweenInstructionsAndChangeNothing) {
  m.vga.port_out(0x3C4, 4);
  m.vga.port_out(0x3CE, 5);
  const host::CallResult plain = call(kLoop);
  backend->set_interrupts({7, 512});
  const uint32_t host_base = machine::linear(host_segment, 0);
  for (uint32_t a = 0xE000; a < kHostStackTop; ++a) m.memory.write8(host_base + a, 0x5A);
  const host::CallResult r = call(kLoop);
  // The loop runs at SP FFE6 (the two words, the return address and CX
  // below FFF0): the CPU's frame and the handler's 512 bytes reach FDE0.
  uint32_t lowest = kHostStackTop;
  for (uint32_t a = 0xE000; a < kHostStackTop; ++a)
    if (m.memory.read8(host_base + a) != 0x5A) lowest = std::min(lowest, a);
  EXPECT_EQ(lowest, 0xFFE6u - 6 - 512);
  // 504 instructions of the driver, an interrupt after every 7 (before the
  // 8th, the 15th, ...); the handler's own instructions are not counted.
  EXPECT_EQ(r.instructions, plain.instructions);
  EXPECT_EQ(r.clocks, plain.clocks);
  EXPECT_EQ(r.interrupts, (plain.instructions - 1) / 7);
  EXPECT_EQ(r.longest_if_clear, 0u);
  EXPECT_EQ(m.vga.port_in(0x3C4), 4);  // the handler put the indexes back
  EXPECT_EQ(m.vga.port_in(0x3CE), 5);
  // The handler pushed its 512 bytes on the host's stack, inside what the
  // host keeps for it: the guard saw nothing.
  EXPECT_TRUE(m.guard.records().empty());
  // The count of instructions runs on across calls.
  backend->set_interrupts({1000, 512});
  EXPECT_EQ(call(kLoop).interrupts, 0u);
  EXPECT_EQ(call(kLoop).interrupts, 1u);
}

TEST_F(EmulatedBackendTest, MovSsAndStiHoldOffTheInterruptForOneInstruction) {
  // An interrupt between `mov ss` and `mov esp` would push onto the new SS
  // with the old SP: outside the image, which the guard would record.
  backend->set_interrupts({1, 64});
  const host::CallResult r = call(kStackSwitch);
  EXPECT_TRUE(m.guard.records().empty());
  EXPECT_EQ(r.instructions, 10u);
  // Before every instruction but the first (the count starts at 0) and the
  // two after a `mov ss`.
  EXPECT_EQ(r.interrupts, 7u);
  const uint8_t held_off[][3] = {{0x8E, 0xD0}, {0x2E, 0x8E, 0x16}, {0x17}, {0xFB}, {0x66, 0x17}};
  const uint8_t not_held[][3] = {{0x8E, 0xD8}, {0x8C, 0xD0}, {0x0F, 0xB2, 0x26}, {0xFA}, {0x90}, {0x2E}};
  for (const auto& bytes : held_off) EXPECT_TRUE(host::inhibits_interrupts(bytes, 3)) << int(bytes[0]);
  for (const auto& bytes : not_held) EXPECT_FALSE(host::inhibits_interrupts(bytes, 3)) << int(bytes[0]);
}

TEST_F(EmulatedBackendTest, RunsWithInterruptsDisabledAreMeasured) {
  backend->set_interrupts({1, 64});
  const host::CallResult r = call(kInterruptsOff);
  // The five NOPs and the STI run with IF clear, and the NOP after STI
  // cannot be interrupted either.
  EXPECT_EQ(r.longest_if_clear, 6u);
  EXPECT_EQ(r.interrupts, 1u);  // before the RETF: the count starts at 0 before the CLI
  EXPECT_EQ(backend->longest_if_clear_seen(), 6u);
  EXPECT_EQ(call(kLoop).longest_if_clear, 0u);
  EXPECT_EQ(backend->longest_if_clear_seen(), 6u);
}

TEST_F(EmulatedBackendTest, AHandlerThatPushesBelowThePrivateStackIsTheCallsFault) {
  // 2048 bytes do not fit in the tiny driver's 1 KB private stack.
  backend->set_interrupts({1, 2048});
  const std::string message = fault_of(kStackSwitch);
  EXPECT_EQ(message.rfind("slot 16 (restore_state) words []: private stack overflow: SP 0x", 0), 0u)
      << message;
  EXPECT_NE(message.find("below its bottom 0x0400 at 00B0:"), std::string::npos) << message;
  EXPECT_NE(message.find("in the injected interrupt's handler (it pushes 2048 bytes), taken at " +
                         hex4(load_segment) + ":"),
            std::string::npos)
      << message;
  // Its first interrupt, on the host's stack before the switch, had room.
  EXPECT_TRUE(m.guard.records().empty());
  backend->set_interrupts({1, 512});
  EXPECT_EQ(fault_of(kStackSwitch), "");
}

}  // namespace
