// The VGA model against the IBM VGA register definitions for the planar
// 16-colour modes, and the ATI bank register of a 512 KB card.
#include "machine/vga.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "machine/guard.hpp"

namespace machine {
namespace {

using Planes = std::array<uint8_t, 4>;

constexpr uint16_t kSeq = 0x3C4;
constexpr uint16_t kGc = 0x3CE;

// What the four latches hold in every write case: loaded by a read at kLatchSource.
constexpr Planes kLatch = {0x0F, 0x33, 0x55, 0xF0};
// What the planes hold at the written offset before the write.
constexpr Planes kPrior = {0x11, 0x22, 0x44, 0x88};
constexpr uint16_t kLatchSource = 0x0200;
constexpr uint16_t kTarget = 0x0345;

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { vga->set_mode_55(); }

  void gc(uint8_t index, uint8_t value) {
    vga->port_out16(kGc, static_cast<uint16_t>(index | (value << 8)));
  }
  void map_mask(uint8_t value) {
    vga->port_out16(kSeq, static_cast<uint16_t>(0x02 | (value << 8)));
  }
  void bank_register(uint8_t value) {
    vga->port_out16(kExtIndexPort, static_cast<uint16_t>(kBankRegister | (value << 8)));
  }
  void put(uint32_t address, const Planes& bytes) {
    for (int p = 0; p < 4; ++p) vga->set_plane_byte(p, address, bytes[p]);
  }
  Planes get(uint32_t address) const {
    Planes out{};
    for (int p = 0; p < 4; ++p) out[p] = vga->plane_byte(p, address);
    return out;
  }

  // Loads the latches from kLatchSource, programs the registers, writes once at kTarget.
  Planes latched_write(uint8_t mode, uint8_t rotate_function, uint8_t set_reset,
                       uint8_t enable_set_reset, uint8_t bit_mask, uint8_t mask, uint8_t data) {
    put(kLatchSource, kLatch);
    put(kTarget, kPrior);
    vga->read_window(kLatchSource);
    gc(5, mode);
    gc(3, rotate_function);
    gc(0, set_reset);
    gc(1, enable_set_reset);
    gc(8, bit_mask);
    map_mask(mask);
    vga->write_window(kTarget, data);
    return get(kTarget);
  }

  std::unique_ptr<Vga> vga = std::make_unique<Vga>();
};

struct WriteCase {
  const char* documented;    // the register behaviour the case shows
  uint8_t rotate_function;   // graphics controller 3
  uint8_t set_reset;         // graphics controller 0
  uint8_t enable_set_reset;  // graphics controller 1
  uint8_t bit_mask;          // graphics controller 8
  uint8_t map_mask;          // sequencer 2
  uint8_t data;
  Planes expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.documented;
}

// Test names from the documented behaviour: "bit mask 00 ..." -> "bit_mask_00_...".
template <typename Case>
std::string documented_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.documented; *p; ++p) {
    const bool alnum = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    if (alnum) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

class WriteMode0 : public VgaTest, public ::testing::WithParamInterface<WriteCase> {};
class WriteMode1 : public VgaTest, public ::testing::WithParamInterface<WriteCase> {};
class WriteMode2 : public VgaTest, public ::testing::WithParamInterface<WriteCase> {};
class WriteMode3 : public VgaTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteMode0, PlanesReceiveDocumentedBytes) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(latched_write(0, c.rotate_function, c.set_reset, c.enable_set_reset, c.bit_mask,
                          c.map_mask, c.data),
            c.expected)
      << c.documented;
}
TEST_P(WriteMode1, PlanesReceiveDocumentedBytes) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(latched_write(1, c.rotate_function, c.set_reset, c.enable_set_reset, c.bit_mask,
                          c.map_mask, c.data),
            c.expected)
      << c.documented;
}
TEST_P(WriteMode2, PlanesReceiveDocumentedBytes) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(latched_write(2, c.rotate_function, c.set_reset, c.enable_set_reset, c.bit_mask,
                          c.map_mask, c.data),
            c.expected)
      << c.documented;
}
TEST_P(WriteMode3, PlanesReceiveDocumentedBytes) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(latched_write(3, c.rotate_function, c.set_reset, c.enable_set_reset, c.bit_mask,
                          c.map_mask, c.data),
            c.expected)
      << c.documented;
}

// Latches 0F 33 55 F0, prior plane bytes 11 22 44 88 in every case below.
INSTANTIATE_TEST_SUITE_P(
    Vga, WriteMode0,
    ::testing::Values(
        WriteCase{"function 00 writes the data unmodified",
                  0x00,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0xA5,
                  {0xA5, 0xA5, 0xA5, 0xA5}},
        WriteCase{"function 01 ANDs the data with the latch",
                  0x08,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0x3C,
                  {0x0C, 0x30, 0x14, 0x30}},
        WriteCase{"function 10 ORs the data with the latch",
                  0x10,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0x81,
                  {0x8F, 0xB3, 0xD5, 0xF1}},
        WriteCase{"function 11 XORs the data with the latch",
                  0x18,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0xFF,
                  {0xF0, 0xCC, 0xAA, 0x0F}},
        WriteCase{"rotate count rotates the data right: 81 by 3 is 30",
                  0x03,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0x81,
                  {0x30, 0x30, 0x30, 0x30}},
        WriteCase{"rotation happens before the logical function",
                  0x11,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0x01,
                  {0x8F, 0xB3, 0xD5, 0xF0}},
        WriteCase{"a map with set/reset enabled receives the set/reset bit as 00 or FF",
                  0x00,
                  0x01,
                  0x05,
                  0xFF,
                  0x0F,
                  0x3C,
                  {0xFF, 0x3C, 0x00, 0x3C}},
        WriteCase{"set/reset values go through the logical function",
                  0x18,
                  0x0A,
                  0x0F,
                  0xFF,
                  0x0F,
                  0x00,
                  {0x0F, 0xCC, 0x55, 0x0F}},
        WriteCase{"bit mask 0 positions take the latch",
                  0x00,
                  0,
                  0,
                  0xF0,
                  0x0F,
                  0x00,
                  {0x0F, 0x03, 0x05, 0x00}},
        WriteCase{"bit mask 00 writes the latches back", 0x00, 0, 0, 0x00, 0x0F, 0xFF, kLatch},
        WriteCase{"maps not enabled in the map mask keep their contents",
                  0x00,
                  0,
                  0,
                  0xFF,
                  0x06,
                  0xFF,
                  {0x11, 0xFF, 0xFF, 0x88}},
        WriteCase{"only bits 0-3 of the map mask select maps",
                  0x00,
                  0,
                  0,
                  0xFF,
                  0xF1,
                  0xFF,
                  {0xFF, 0x22, 0x44, 0x88}}),
    documented_name<WriteCase>);

INSTANTIATE_TEST_SUITE_P(
    Vga, WriteMode1,
    ::testing::Values(WriteCase{"each map is written with its latch, whatever the data", 0x00, 0, 0,
                                0xFF, 0x0F, 0xA5, kLatch},
                      WriteCase{"function, set/reset and bit mask do not apply", 0x1B, 0x0F, 0x0F,
                                0x00, 0x0F, 0x00, kLatch},
                      WriteCase{"the map mask still selects the maps written",
                                0x00,
                                0,
                                0,
                                0xFF,
                                0x09,
                                0x00,
                                {0x0F, 0x22, 0x44, 0xF0}}),
    documented_name<WriteCase>);

INSTANTIATE_TEST_SUITE_P(
    Vga, WriteMode2,
    ::testing::Values(
        WriteCase{"map n is filled with data bit n",
                  0x00,
                  0,
                  0,
                  0xFF,
                  0x0F,
                  0x05,
                  {0xFF, 0x00, 0xFF, 0x00}},
        WriteCase{
            "data bits 4-7 are ignored", 0x00, 0, 0, 0xFF, 0x0F, 0xF3, {0xFF, 0xFF, 0x00, 0x00}},
        WriteCase{"the bit mask applies: masked positions take the latch",
                  0x00,
                  0,
                  0,
                  0x81,
                  0x0F,
                  0x0A,
                  {0x0E, 0xB3, 0x54, 0xF1}},
        WriteCase{
            "the logical function applies", 0x18, 0, 0, 0xFF, 0x0F, 0x0F, {0xF0, 0xCC, 0xAA, 0x0F}},
        WriteCase{"rotate count and set/reset are not used",
                  0x05,
                  0x00,
                  0x0F,
                  0xFF,
                  0x0F,
                  0x0F,
                  {0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"the map mask still selects the maps written",
                  0x00,
                  0,
                  0,
                  0xFF,
                  0x03,
                  0x0F,
                  {0xFF, 0xFF, 0x44, 0x88}}),
    documented_name<WriteCase>);

INSTANTIATE_TEST_SUITE_P(
    Vga, WriteMode3,
    ::testing::Values(WriteCase{"each map receives the set/reset bit expanded",
                                0x00,
                                0x06,
                                0,
                                0xFF,
                                0x0F,
                                0xFF,
                                {0x00, 0xFF, 0xFF, 0x00}},
                      WriteCase{"the data acts as the bit mask",
                                0x00,
                                0x0F,
                                0,
                                0xFF,
                                0x0F,
                                0x3C,
                                {0x3F, 0x3F, 0x7D, 0xFC}},
                      WriteCase{"data AND bit mask register is the effective mask",
                                0x00,
                                0x00,
                                0,
                                0xF0,
                                0x0F,
                                0x3C,
                                {0x0F, 0x03, 0x45, 0xC0}},
                      WriteCase{"the data is rotated before it masks",
                                0x04,
                                0x0F,
                                0,
                                0xFF,
                                0x0F,
                                0x0F,
                                {0xFF, 0xF3, 0xF5, 0xF0}},
                      WriteCase{"set/reset is used as if enabled for all maps",
                                0x00,
                                0x0F,
                                0x00,
                                0xFF,
                                0x0F,
                                0xFF,
                                {0xFF, 0xFF, 0xFF, 0xFF}},
                      WriteCase{"the logical function applies to the set/reset value",
                                0x10,
                                0x01,
                                0,
                                0xFF,
                                0x0F,
                                0xFF,
                                {0xFF, 0x33, 0x55, 0xF0}},
                      WriteCase{"the map mask still selects the maps written",
                                0x00,
                                0x0F,
                                0,
                                0xFF,
                                0x01,
                                0xFF,
                                {0xFF, 0x22, 0x44, 0x88}}),
    documented_name<WriteCase>);

// Plane bytes at kTarget for the read tests. Pixel colours, bit 7 to bit 0:
// 8 C A E 1 5 3 7.
constexpr Planes kReadPlanes = {0x0F, 0x33, 0x55, 0xF0};

struct ReadMode0Case {
  uint8_t read_map_select;
  uint8_t expected;
};

class ReadMode0 : public VgaTest, public ::testing::WithParamInterface<ReadMode0Case> {};

// Read mode 0 returns the map named by bits 0-1 of read map select.
TEST_P(ReadMode0, ReturnsSelectedMapAndLoadsAllLatches) {
  put(kTarget, kReadPlanes);
  gc(4, GetParam().read_map_select);
  EXPECT_EQ(vga->read_window(kTarget), GetParam().expected);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga->latch(p), kReadPlanes[p]);
}

INSTANTIATE_TEST_SUITE_P(Vga, ReadMode0,
                         ::testing::Values(ReadMode0Case{0, 0x0F}, ReadMode0Case{1, 0x33},
                                           ReadMode0Case{2, 0x55}, ReadMode0Case{3, 0xF0},
                                           ReadMode0Case{0x06, 0x55}));

struct ReadMode1Case {
  const char* documented;
  uint8_t colour_compare;
  uint8_t dont_care;
  uint8_t expected;
};

void PrintTo(const ReadMode1Case& c, std::ostream* os) {
  *os << c.documented;
}

class ReadMode1 : public VgaTest, public ::testing::WithParamInterface<ReadMode1Case> {};

TEST_P(ReadMode1, ReturnsColourCompareResult) {
  const ReadMode1Case& c = GetParam();
  put(kTarget, kReadPlanes);
  gc(5, 0x08);
  gc(2, c.colour_compare);
  gc(7, c.dont_care);
  gc(4, 3);  // read map select has no effect in read mode 1
  EXPECT_EQ(vga->read_window(kTarget), c.expected) << c.documented;
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga->latch(p), kReadPlanes[p]);
}

INSTANTIATE_TEST_SUITE_P(
    Vga, ReadMode1,
    ::testing::Values(
        ReadMode1Case{"1 where all four maps equal colour compare A", 0x0A, 0x0F, 0x20},
        ReadMode1Case{"1 where all four maps equal colour compare 7", 0x07, 0x0F, 0x01},
        ReadMode1Case{"no pixel of colour 0: all 0", 0x00, 0x0F, 0x00},
        ReadMode1Case{"don't-care 0 excludes a map: only map 3 compared", 0x00, 0x08, 0x0F},
        ReadMode1Case{"maps 0 and 1 compared with 0 and 1", 0x02, 0x03, 0x30},
        ReadMode1Case{"every map excluded: all 1", 0x05, 0x00, 0xFF}),
    documented_name<ReadMode1Case>);

TEST_F(VgaTest, DataPortsReadTheIndexedRegister) {
  vga->port_out16(kSeq, 0x0502);
  EXPECT_EQ(vga->port_in(kSeq), 0x02);
  EXPECT_EQ(vga->port_in(kSeq + 1), 0x05);
  EXPECT_EQ(vga->sequencer(2), 0x05);
  vga->port_out(kGc, 0x03);
  vga->port_out(kGc + 1, 0x18);
  EXPECT_EQ(vga->port_in(kGc), 0x03);
  EXPECT_EQ(vga->port_in(kGc + 1), 0x18);
  vga->port_out(kGc, 0x08);
  EXPECT_EQ(vga->port_in(kGc + 1), 0xFF);
  EXPECT_EQ(vga->port_in(0x3DA), 0xFF);  // not modelled
}

TEST_F(VgaTest, ModeSetProgramsPlanarStateAndClearsDisplayedRowsOnly) {
  for (uint32_t a : {0u, 98303u, 98304u, 131071u}) put(a, {0xAA, 0xAA, 0xAA, 0xAA});
  gc(8, 0x0F);
  gc(5, 0x0B);
  map_mask(0x01);
  bank_register(0x33);
  vga->set_mode_55();
  EXPECT_EQ(get(0), (Planes{0, 0, 0, 0}));
  EXPECT_EQ(get(98303), (Planes{0, 0, 0, 0}));
  EXPECT_EQ(get(98304), (Planes{0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(get(131071), (Planes{0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(vga->sequencer(2), 0x0F);
  const std::array<uint8_t, 9> gc_values = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF};
  for (uint8_t i = 0; i < gc_values.size(); ++i) EXPECT_EQ(vga->graphics(i), gc_values[i]) << +i;
  EXPECT_EQ(vga->extended(kBankRegister), 0x00);
  EXPECT_EQ(vga->read_bank(), 0u);
  EXPECT_EQ(vga->write_bank(), 0u);
}

TEST_F(VgaTest, ModeSetRegistersOnlyKeepsPlanes) {
  put(0, {1, 2, 3, 4});
  gc(8, 0x0F);
  vga->set_mode_55_registers();
  EXPECT_EQ(get(0), (Planes{1, 2, 3, 4}));
  EXPECT_EQ(vga->graphics(8), 0xFF);
}

TEST_F(VgaTest, PixelsLieInPlanesByColourBit) {
  vga->set_pixel(1023, 767, 0x9);
  EXPECT_EQ(get(98303), (Planes{0x01, 0x00, 0x00, 0x01}));
  vga->set_pixel(8, 0, 0x6);
  EXPECT_EQ(get(1), (Planes{0x00, 0x80, 0x80, 0x00}));
  EXPECT_EQ(vga->pixel(1023, 767), 0x9);
  EXPECT_EQ(vga->pixel(1022, 767), 0x0);
  EXPECT_EQ(vga->pixel(8, 0), 0x6);
  vga->set_pixel(8, 0, 0x0);
  EXPECT_EQ(vga->pixel(8, 0), 0x0);
}

// Extended register 0xB2: bits 1-3 write bank, bits 5-7 read bank.
struct BankCase {
  uint8_t value;
  unsigned read_bank;
  unsigned write_bank;
};

class BankRegister : public VgaTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankRegister, SelectsReadAndWriteBanks) {
  bank_register(GetParam().value);
  EXPECT_EQ(vga->read_bank(), GetParam().read_bank);
  EXPECT_EQ(vga->write_bank(), GetParam().write_bank);
  // Bits 0 and 4 select nothing but are kept as written.
  vga->port_out(kExtIndexPort, kBankRegister);
  EXPECT_EQ(vga->port_in(kExtIndexPort + 1), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Vga, BankRegister,
                         ::testing::Values(BankCase{0x00, 0, 0}, BankCase{0x11, 0, 0},
                                           BankCase{0x22, 1, 1}, BankCase{0x33, 1, 1},
                                           BankCase{0x02, 0, 1}, BankCase{0x20, 1, 0},
                                           BankCase{0xF1, 7, 0}, BankCase{0x1E, 0, 7}));

TEST_F(VgaTest, ReadAndWriteBanksAddressDifferentPlaneMemory) {
  vga->set_plane_byte(0, 0x10005, 0xAB);
  vga->set_plane_byte(0, 0x00005, 0x11);
  bank_register(0x20);  // read bank 1, write bank 0
  EXPECT_EQ(vga->read_window(0x0005), 0xAB);
  vga->write_window(0x0005, 0x5A);  // replace, all planes, bit mask FF
  EXPECT_EQ(vga->plane_byte(0, 0x00005), 0x5A);
  EXPECT_EQ(vga->plane_byte(0, 0x10005), 0xAB);
  bank_register(0x02);  // read bank 0, write bank 1
  EXPECT_EQ(vga->read_window(0x0005), 0x5A);
  vga->write_window(0x0005, 0xC3);
  EXPECT_EQ(vga->plane_byte(3, 0x10005), 0xC3);
  EXPECT_EQ(vga->plane_byte(3, 0x00005), 0x5A);
}

// A 512 KB card has banks 0 and 1 only: other banks reach no memory.
TEST_F(VgaTest, UninstalledBanksDoNotTouchPlanesAndAreRecorded) {
  Guard guard;
  auto guarded = std::make_unique<Vga>(&guard);
  guarded->set_mode_55();
  guarded->set_plane_byte(1, 0x0010, 0x77);
  guarded->read_window(0x0010);                // latches 00 77 00 00
  guarded->port_out16(kExtIndexPort, 0x60B2);  // read bank 3, write bank 0
  EXPECT_EQ(guarded->read_window(0x1234), 0xFF);
  EXPECT_EQ(guarded->latch(1), 0x77);
  guarded->port_out16(kExtIndexPort, 0x04B2);  // write bank 2, read bank 0
  guarded->write_window(0x0010, 0xFF);
  for (uint32_t a : {0x00010u, 0x10010u}) {
    EXPECT_EQ(guarded->plane_byte(0, a), 0x00);
    EXPECT_EQ(guarded->plane_byte(1, a), a == 0x10u ? 0x77 : 0x00);
  }
  ASSERT_EQ(guard.records().size(), 2u);
  EXPECT_EQ(guard.records()[0].what, "video read to bank 3");
  EXPECT_EQ(guard.records()[0].address, 0x31234u);
  EXPECT_EQ(guard.records()[1].what, "video write to bank 2");
  EXPECT_EQ(guard.records()[1].address, 0x20010u);
  EXPECT_EQ(guarded->counters().window_reads, 2u);
  EXPECT_EQ(guarded->counters().window_writes, 1u);

  // Without a guard the access is dropped all the same.
  bank_register(0x0E);
  vga->write_window(0, 0xFF);
  EXPECT_EQ(vga->plane_byte(0, 0), 0x00);
}

TEST_F(VgaTest, CountersCountAccessesAndOutInstructions) {
  const VgaCounters before = vga->counters();
  vga->read_window(0);
  vga->write_window(0, 0);
  vga->write_window(1, 0);
  vga->port_out16(kExtIndexPort, 0x22B2);  // one OUT, one bank-register write
  vga->port_out(kExtIndexPort, kBankRegister);
  vga->port_out(kExtIndexPort + 1, 0x00);  // two OUTs, one bank-register write
  vga->port_out16(kExtIndexPort, 0x00B0);  // another extended register
  vga->port_out(0x80, 0x12);               // a port nothing answers
  vga->port_in(kExtIndexPort + 1);
  const VgaCounters& c = vga->counters();
  EXPECT_EQ(c.window_reads - before.window_reads, 1u);
  EXPECT_EQ(c.window_writes - before.window_writes, 2u);
  EXPECT_EQ(c.port_writes - before.port_writes, 5u);
  EXPECT_EQ(c.bank_register_writes - before.bank_register_writes, 2u);
  EXPECT_EQ(vga->extended(0xB0), 0x00);
  EXPECT_EQ(vga->port_in(kExtIndexPort), 0xB0);
}

}  // namespace
}  // namespace machine
