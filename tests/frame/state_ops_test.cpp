// The drawing state and the colour model, through the table as the host calls it.
#include "tests/support/driver_test.hpp"

namespace vgwtest {
namespace {

// Calls the operations that set, save and restore the drawing state, then reads the driver's data
// to see what was stored. Nothing here opens the display, since these operations work on the state
// alone. Coordinates travel as 16-bit words and are read back as signed values, which is why
// negative arguments are cast. The colour test starts a fresh session for each case; the others
// use the fixture's session.
class StateOpsTest : public DriverTest {};

TEST_P(StateOpsTest, InitialStateIsThatOfTheLoadedImage) {
  const vgw::DriverData d = state();
  EXPECT_EQ(result("get_colour"), 15u);
  EXPECT_EQ(d.state.plane_mask, 0xFF);
  EXPECT_EQ(d.state.raster_op, 0x10);
  EXPECT_EQ(d.state.scale, 1);
  EXPECT_EQ(d.state.table_scale, 0xFFFF);
  // This is the image's own value; opening the display replaces it with the mode the host was in.
  EXPECT_EQ(d.state.saved_video_mode, 2);
  EXPECT_EQ(d.state.cursor_size, 10);
  EXPECT_EQ(d.state.scratch2.offset, 0x2000);
  EXPECT_EQ(d.saved.saved_colour, 15);
  EXPECT_EQ(d.adapter.bank, 0);
}

// One row of the colour test: the calls to make from the initial state, and the colour, plane mask
// and raster operation expected after the last of them.
struct ColourCase {
  const char* steps;  // what the calls before the check do
  std::vector<std::pair<std::string, uint16_t>> calls;
  uint8_t colour;
  uint8_t plane_mask;
  uint8_t raster_op;
};

TEST_P(StateOpsTest, ColourModelThroughTheThreeModes) {
  // Colours 7 and 8 trade plane masks, so 0x0107 is cut to 7 and draws with mask 8. In the restore
  // case the saved 4 returns while highlight is in force and is mapped again, giving 15 with mask
  // 0x0F. Normal mode puts the raster operation back to 0x10 but leaves the mask highlight had
  // set.
  const ColourCase cases[] = {
      {"16 is ignored", {{"set_colour", 16}}, 15, 0xFF, 0x10},
      {"255 is ignored", {{"set_colour", 255}}, 15, 0xFF, 0x10},
      {"only the low byte is read", {{"set_colour", 0x0105}}, 5, 0x05, 0x10},
      {"7 draws with plane mask 8", {{"set_colour", 0x0107}}, 7, 0x08, 0x10},
      {"8 draws with plane mask 7", {{"set_colour", 8}}, 8, 0x07, 0x10},
      {"highlight maps 3 to 15", {{"highlight_mode", 0}, {"set_colour", 3}}, 15, 0x0F, 0x18},
      {"highlight keeps 0", {{"highlight_mode", 0}, {"set_colour", 0}}, 0, 0x00, 0x18},
      {"normal keeps the highlight plane mask",
       {{"set_colour", 4}, {"highlight_mode", 0}, {"normal_mode", 0}}, 4, 0x0F, 0x10},
      {"xor mode", {{"set_colour", 9}, {"xor_mode", 0}}, 9, 0x09, 0x18},
      {"restore re-derives the colour under the mode in force",
       {{"set_colour", 4}, {"save_state", 0}, {"highlight_mode", 0}, {"restore_state", 0}},
       15, 0x0F, 0x18},
      {"xor mode undoes the highlight remap",
       {{"highlight_mode", 0}, {"xor_mode", 0}, {"set_colour", 3}}, 3, 0x03, 0x18},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.steps);
    host::SessionOptions o = options;
    // A new session per case, because modes and masks would otherwise carry over into the next
    // one.
    host::Session s(o);
    for (const auto& [op, arg] : c.calls) {
      // The table gives every call an argument, but an operation that takes no words must get
      // none: a wrong word count is refused with an exception.
      if (host::find_operation(op)->words == 1) s.call(op, {arg});
      else s.call(op, {});
    }
    vgw::DriverData d;
    const std::vector<uint8_t> bytes = s.backend().state_bytes();
    // The copy below takes sizeof d bytes, so the sizes must agree before it is made.
    ASSERT_EQ(bytes.size(), sizeof d);
    std::memcpy(&d, bytes.data(), sizeof d);
    // The colour comes back in the low byte of AX; the high byte is masked off.
    EXPECT_EQ(s.call("get_colour", {}).ax & 0xFF, c.colour);
    EXPECT_EQ(d.state.colour, c.colour);
    EXPECT_EQ(d.state.plane_mask, c.plane_mask);
    EXPECT_EQ(d.state.raster_op, c.raster_op);
  }
}

TEST_P(StateOpsTest, SaveAndRestoreOneLevel) {
  // Before any save, restore brings back the initial values.
  call("set_window", {1, 2, 3, 4});
  call("move_to", {5, 6});
  call("restore_state");
  // The window's 3 and the position's 5 are gone: the saved copy starts out with the loaded
  // image's values.
  vgw::DriverData d = state();
  EXPECT_EQ(d.state.win_xmax, 0);
  EXPECT_EQ(d.state.cur_x, 0);
  EXPECT_EQ(d.state.colour, 15);

  call("set_colour", {2});
  call("set_window", {static_cast<uint16_t>(-10), 20, 300, 400});
  call("set_origin", {7, 8});
  call("move_to", {100, static_cast<uint16_t>(-200)});
  call("save_state");
  call("set_colour", {6});
  call("set_window", {0, 0, 1, 1});
  call("set_origin", {0, 0});
  call("move_to", {0, 0});
  call("save_state");  // overwrites the first copy
  call("set_window", {9, 9, 9, 9});
  call("restore_state");
  call("restore_state");  // restores the same copy again
  // Both restores yield the second save: colour 6 and window 0, 0, 1, 1. A stack of saved states
  // would have gone back to colour 2 and the window starting at -10.
  d = state();
  EXPECT_EQ(d.state.colour, 6);
  EXPECT_EQ(d.state.win_xmin, 0);
  EXPECT_EQ(d.state.win_xmax, 1);
  EXPECT_EQ(d.state.cur_x, 0);
}

TEST_P(StateOpsTest, RestoreSetsTheScaleAsAValue) {
  call("set_colour", {3});
  call("set_window", {static_cast<uint16_t>(-10), 20, 300, 400});
  call("set_origin", {7, 8});
  call("move_to", {100, static_cast<uint16_t>(-200)});
  call("save_state");
  // The window and the position are overwritten after the save, so the values checked below can
  // only come from the saved copy.
  call("set_window", {0, 0, 0, 0});
  call("move_to", {1, 1});
  call("restore_state");
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.win_xmin, -10);
  EXPECT_EQ(d.state.win_ymin, 20);
  EXPECT_EQ(d.state.win_xmax, 300);
  EXPECT_EQ(d.state.win_ymax, 400);
  EXPECT_EQ(d.state.org_x, 7);
  EXPECT_EQ(d.state.org_y, 8);
  EXPECT_EQ(d.state.cur_x, 100);
  EXPECT_EQ(d.state.cur_y, -200);
  EXPECT_EQ(d.state.scale, 1);
  EXPECT_EQ(d.state.colour, 3);
}

TEST_P(StateOpsTest, MoveRelWrapsAt16Bits) {
  call("move_to", {32767, static_cast<uint16_t>(-32768)});
  // 32767 + 1 wraps to -32768, and -32768 - 1 wraps to 32767.
  call("move_rel", {1, static_cast<uint16_t>(-1)});
  vgw::DriverData d = state();
  EXPECT_EQ(d.state.cur_x, -32768);
  EXPECT_EQ(d.state.cur_y, 32767);
  // The wrap works in the other direction too: -32768 - 5 gives 32763, and 32767 + 3 gives -32766.
  call("move_rel", {static_cast<uint16_t>(-5), 3});
  d = state();
  EXPECT_EQ(d.state.cur_x, 32763);
  EXPECT_EQ(d.state.cur_y, -32766);
}

TEST_P(StateOpsTest, SetWindowAndOriginStoreAnyValues) {
  // The minimum lies above the maximum on both axes; the window is stored as given, neither
  // swapped nor clipped to the screen.
  call("set_window", {500, 600, static_cast<uint16_t>(-500), static_cast<uint16_t>(-600)});
  call("set_origin", {static_cast<uint16_t>(-1), 5000});
  const vgw::DriverData d = state();
  EXPECT_EQ(d.state.win_xmin, 500);
  EXPECT_EQ(d.state.win_ymin, 600);
  EXPECT_EQ(d.state.win_xmax, -500);
  EXPECT_EQ(d.state.win_ymax, -600);
  EXPECT_EQ(d.state.org_x, -1);
  EXPECT_EQ(d.state.org_y, 5000);
}

TEST_P(StateOpsTest, GetExtentsWritesThroughBothPointers) {
  const hw::FarPtr max_x = place_words({0xAAAA}, "max_x");
  const hw::FarPtr max_y = place_words({0xBBBB}, "max_y");
  call("set_window", {5, 5, 10, 10});
  // A far pointer is passed as two words, segment first and then offset.
  call("get_extents", {max_x.segment, max_x.offset, max_y.segment, max_y.offset});
  // The extents are the last pixel of the 1024 x 768 screen, whatever window is set.
  EXPECT_EQ(read_word(max_x), 1023);
  EXPECT_EQ(read_word(max_y), 767);
}

TEST_P(StateOpsTest, ScratchBufferIsNullBeforeAnyBuffer) {
  // The pointer comes back with its segment in DX and its offset in AX, so null means zero in
  // both.
  const host::CallResult r = call("get_scratch_buffer");
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.ax, 0);
}

TEST_P(StateOpsTest, NoOperationChangesNothing) {
  call("set_colour", {4});
  call("move_to", {3, 4});
  const vgw::DriverData before = state();
  // This has to be a copy of the planes, which plain auto makes; a reference would compare the
  // memory with itself.
  const auto planes_before = machine().vga.planes();
  call("no_operation", {0xFFFF, 0x8000, 0x1234});
  const vgw::DriverData after = state();
  // Comparing all bytes of the driver's data catches a change in any field, not just in the colour
  // and position set above.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_TRUE(machine().vga.planes() == planes_before);
  EXPECT_EQ(machine().vga.counters().port_writes, 0u);
}

VGW_ON_BOTH_BACKENDS(StateOpsTest);

}  // namespace
}  // namespace vgwtest
