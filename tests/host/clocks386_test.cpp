// The 80386 clock estimate: instructions charged their published real-mode
// timings by operand form and prefixes, transfers the components of the
// instruction they land on, REP string instructions their start-up and each
// repetition.
#include "host/backends/clocks386.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Clocks386;
using host::ClockCount;
using host::InstructionCost;

InstructionCost cost(std::vector<uint8_t> bytes) {
  static Clocks386 c;
  bytes.resize(16, 0x90);
  return c.classify(bytes);
}

TEST(Clocks386Test, FormsAndPrefixes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned clocks, components;
  };
  const Case cases[] = {
      {"mov ax, bx", {0x89, 0xD8}, 2, 2},
      {"mov al, [bx]", {0x8A, 0x07}, 4, 2},
      {"mov [bx], al", {0x88, 0x07}, 2, 2},
      {"mov al, gs:[bx]: a segment prefix", {0x65, 0x8A, 0x07}, 5, 3},
      {"mov al, [bx+si]: two address registers", {0x8A, 0x00}, 5, 2},
      {"add [bx+4], ax", {0x01, 0x47, 0x04}, 7, 3},
      {"add eax, ebx: an operand-size prefix", {0x66, 0x01, 0xD8}, 3, 3},
      {"cmp ax, 0x1234", {0x3D, 0x34, 0x12}, 2, 2},
      {"movzx ax, byte [bx]", {0x0F, 0xB6, 0x07}, 6, 3},
      {"mov ds, ax", {0x8E, 0xD8}, 2, 2},
      {"pop es", {0x07}, 7, 1},
      {"out dx, ax", {0xEF}, 11, 1},
      {"in al, dx", {0xEC}, 13, 1},
      {"pushad", {0x66, 0x60}, 19, 2},
      {"mov word [0x1234], 0x5678: displacement and immediate", {0xC7, 0x06, 0x34, 0x12, 0x78, 0x56}, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstructionCost k = cost(c.bytes);
    EXPECT_TRUE(k.known);
    EXPECT_EQ(k.clocks, c.clocks);
    EXPECT_EQ(k.components, c.components);
    EXPECT_EQ(k.size, c.bytes.size());
  }
  EXPECT_TRUE(cost({0xEF}).io);
  EXPECT_FALSE(cost({0x0F, 0x0B}).known);  // ud2: not a 386 instruction of the table
}

TEST(Clocks386Test, TransfersPayForWhereTheyLand) {
  // 0: jne +2 (taken to 4, or falling through to 2); 2: nop nop; 4: add ax, 1
  const InstructionCost jne = cost({0x75, 0x02});
  const InstructionCost nop = cost({0x90});
  const InstructionCost add = cost({0x83, 0xC0, 0x01});  // three components
  ClockCount taken;
  taken.step(0, jne);
  taken.step(4, add);
  taken.finish(1);
  EXPECT_EQ(taken.clocks, 7u + 3u + 2u);  // 7 + m, then the add

  ClockCount not_taken;
  not_taken.step(0, jne);
  not_taken.step(2, nop);
  not_taken.finish(1);
  EXPECT_EQ(not_taken.clocks, 3u + 3u);

  // call 0x100, ret to the next instruction (pop ax, one component)
  ClockCount calls;
  calls.step(0, cost({0xE8, 0xFD, 0x00}));
  calls.step(0x100, cost({0xC3}));
  calls.step(3, cost({0x58}));
  calls.finish(1);
  EXPECT_EQ(calls.clocks, (7u + 1u) + (10u + 1u) + 4u);
}

TEST(Clocks386Test, RepStringInstructionsPayEachRepetition) {
  // The emulator shows a REP instruction of n repetitions n + 1 times.
  const InstructionCost stos = cost({0xF3, 0xAA});
  const InstructionCost movs = cost({0xF3, 0x65, 0xA4});  // rep movsb from gs:
  EXPECT_TRUE(stos.repeated);
  ClockCount c;
  for (int i = 0; i <= 5; ++i) c.step(0x10, stos);
  EXPECT_EQ(c.clocks, 5u + 5u * 5u);
  c.reset();
  for (int i = 0; i <= 3; ++i) c.step(0x10, movs);
  EXPECT_EQ(c.clocks, 7u + 1u + 4u * 3u);
  c.reset();
  c.step(0x10, stos);  // CX = 0
  c.finish(1);
  EXPECT_EQ(c.clocks, 5u);
}

}  // namespace
