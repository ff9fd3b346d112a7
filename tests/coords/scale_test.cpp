// The ScaleTable rebuilds and the mapping of world points to pixels.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

class ScaleTest : public DriverTest {
 protected:
  // Entries are 16-bit words, so entry i lies at byte i * 2. Entry i holds i divided by the
  // table's divisor, truncated.
  uint16_t entry(uint16_t i) {
    return machine().memory.read16(machine::linear(state().state.scale_table_seg, i * 2));
  }
};

TEST_P(ScaleTest, RebuildsForEachDivisor) {
  struct Case {
    uint16_t n;
    uint16_t values;  // distinct values built
  };
  // Each count is the smaller of 1024 and 32767 / n: divisor 32 gets 1023, since 32 x 1024 would
  // be one entry too many.
  const Case cases[] = {{3, 1024}, {31, 1024}, {32, 1023}, {100, 327}, {1000, 32}};
  ASSERT_EQ(open_display(0), 0);  // the largest table
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    call("set_scale", {c.n});
    EXPECT_EQ(result("get_scale"), c.n);
    EXPECT_EQ(state().state.table_scale, c.n);
    // Each value fills n entries in a row. For divisor 100 that makes 32700 entries, the last
    // holding 326.
    const uint32_t built = uint32_t{c.n} * c.values;
    EXPECT_EQ(entry(0), 0);
    EXPECT_EQ(entry(c.n - 1), 0);
    EXPECT_EQ(entry(c.n), 1);
    EXPECT_EQ(entry(static_cast<uint16_t>(built - 1)), c.values - 1);
  }
}

TEST_P(ScaleTest, ReturningToADivisorDoesNotRebuild) {
  ASSERT_EQ(open_display(4), 0);
  call("set_scale", {4});
  // Mark an entry; a rebuild would overwrite it.
  machine().memory.write16(machine::linear(state().state.scale_table_seg, 10), 0x7777);
  // Divisor 1 leaves the table as it is, so the mark at byte 10, entry 5, must survive both calls.
  call("set_scale", {1});
  EXPECT_EQ(result("get_scale"), 1u);
  call("set_scale", {4});
  EXPECT_EQ(entry(5), 0x7777);
  EXPECT_EQ(result("get_scale"), 4u);
}

// table_scale tells which divisor the table was built for. After a restore it can differ from the
// divisor in use, here 4 against 2.
TEST_P(ScaleTest, RestoreStateSetsTheDivisorWithoutRebuilding) {
  ASSERT_EQ(open_display(4), 0);
  call("set_scale", {2});
  call("save_state");
  call("set_scale", {4});
  call("restore_state");
  EXPECT_EQ(result("get_scale"), 2u);
  EXPECT_EQ(state().state.table_scale, 4);
}

// Divisor 2 needs 2 x 1024 = 2048 entries and fits; 3 would need 3072. A refused call leaves the
// divisor at 1.
TEST_P(ScaleTest, DivisorsTheTableCannotHoldAreRefused) {
  ASSERT_EQ(open_display(2), 0);  // 257 paragraphs: 2056 entries
  const uint16_t refused[] = {0, 3, 31, 32768, 0xFFFF};
  for (uint16_t n : refused) {
    SCOPED_TRACE(n);
    call("set_scale", {n});
    EXPECT_EQ(result("get_scale"), 1u);
  }
  call("set_scale", {2});
  EXPECT_EQ(result("get_scale"), 2u);
}

// The expected pixel is (x - xmin) / scale + org_x, and likewise for y.
struct MapCase {
  uint16_t scale;
  int16_t xmin, ymin, org_x, org_y;
  int16_t x, y;       // world point
  int sx, sy;         // pixel it lands on
};

// At divisor 4, x = -397 is 3 units from the edge and stays in column 10; -396 is 4 units away and
// moves to 11.
TEST_P(ScaleTest, MapsWorldPointsThroughTheTable) {
  const MapCase cases[] = {
      {1, 100, 200, 0, 0, 100, 200, 0, 0},
      {1, 100, 200, 0, 0, 1123, 967, 1023, 767},
      {4, -400, 0, 10, 20, -400, 3, 10, 20},
      {4, -400, 0, 10, 20, -397, 4, 10, 21},
      {4, -400, 0, 10, 20, -396, 7, 11, 21},
  };
  ASSERT_EQ(open_display(4), 0);
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " at divisor " << c.scale);
    // Back to divisor 1 and the full window first, or the clear would be scaled and clipped by the
    // previous case's settings.
    call("set_scale", {1});
    full_screen_window();
    call("clear_rect", {0, 0, 1023, 767});
    call("set_scale", {c.scale});
    call("set_window", {static_cast<uint16_t>(c.xmin), static_cast<uint16_t>(c.ymin), 0x7FFF, 0x7FFF});
    call("set_origin", {static_cast<uint16_t>(c.org_x), static_cast<uint16_t>(c.org_y)});
    // Equal end points make the line a single pixel, which shows the mapping alone.
    call("line", {static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), static_cast<uint16_t>(c.x),
                  static_cast<uint16_t>(c.y)});
    EXPECT_EQ(lit_pixels(), (std::vector<std::pair<int, int>>{{c.sx, c.sy}}));
  }
}

VGW_ON_BOTH_BACKENDS(ScaleTest);

}  // namespace
}  // namespace vgwtest
