// The calling frame: every slot removes exactly its own words, and a slot
// whose operation is not built yet changes nothing.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

class DispatchTest : public DriverTest {};

// Slots that take no pointer and have no operation of their own yet.
constexpr unsigned kQuietSlots[] = {18};

TEST_P(DispatchTest, QuietSlotsRemoveTheirWordsAndChangeNothing) {
  call("set_colour", {12});
  call("move_to", {40, 50});
  const vgw::DriverData before = state();
  for (unsigned slot : kQuietSlots) {
    const host::Operation& op = host::operation_at(slot);
    SCOPED_TRACE(op.name);
    std::vector<uint16_t> words(op.words, 0x8001);
    session().call(slot, words);  // the emulated backend checks the stack and the registers
    const vgw::DriverData after = state();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  }
  EXPECT_EQ(machine().vga.counters().window_writes, 0u);
}

TEST_P(DispatchTest, WrongWordCountIsRefusedBeforeTheCall) {
  EXPECT_THROW(call("set_colour", {1, 2}), std::invalid_argument);
  EXPECT_THROW(call("move_to", {1}), std::invalid_argument);
}

VGW_ON_BOTH_BACKENDS(DispatchTest);

}  // namespace
}  // namespace vgwtest
