// Choosing among the virtual displays of a tooling run.

#include <gmock/gmock.h>

#include "oskel-app/displays.h"
#include "testkit_scoped_env/scoped_env.h"

namespace oskel {
namespace {

using kiv::window::PhysicalPosition;

TEST(Displays, PointsChooseByDeviceRectangleThenFrame) {
  DisplayList list{{{{0, 0, 1920, 1080}, 1, 1, true}, {{1920, 0, 1280, 720}, 2, 2, false}}, {}};
  // 3000 lies in the second display's frame, 1920 to 3200, but its device rectangle is the frame
  // times the scale of 2 and starts at 3840. Lying in a frame alone is not enough, so the primary
  // is the answer.
  EXPECT_EQ(display_at_point(list, PhysicalPosition{3000, 100}).id, 1u);  // in neither
  EXPECT_EQ(display_at_point(list, PhysicalPosition{4000, 100}).id, 2u);
  DisplayList overlap{{{{0, 0, 1000, 1000}, 2, 1, false}, {{1000, 0, 1000, 1000}, 1, 2, false}},
                      {}};
  // Both device rectangles hold 1200, 0 to 2000 and 1000 to 2000, so the frames decide, and only
  // the second one holds it.
  EXPECT_EQ(display_at_point(overlap, PhysicalPosition{1200, 100}).id, 2u);
  EXPECT_EQ(display_at_point(overlap, std::nullopt).id, 1u);  // no primary: the first
}

TEST(Displays, SelectorsFallBackToThePrimary) {
  DisplayList list{{{{0, 0, 800, 600}, 1, 5, false}, {{800, 0, 800, 600}, 1, 6, true}},
                   std::array<double, 2>{100, 100}};
  EXPECT_EQ(choose_display(list, OutputId{2, 5}).id, 5u);
  EXPECT_EQ(choose_display(list, OutputId{2, 99}).id, 6u);  // not the pointer's
  // Only kind 1 carries a 64-bit value; other kinds are read as 32 bits.
  constexpr std::uint64_t kHigh = std::uint64_t{1} << 32;
  EXPECT_EQ(choose_display(list, OutputId{2, kHigh | 5}).id, 5u);
  // Compared whole, the value matches neither display, so the primary is the answer.
  EXPECT_EQ(choose_display(list, OutputId{1, kHigh | 5}).id, 6u);
  EXPECT_EQ(choose_display(list, OutputUnderPointer{}).id, 5u);
  list.pointer.reset();
  EXPECT_EQ(choose_display(list, OutputUnderPointer{}).id, 6u);
  const PlacedFrame placed =
      place_on_displays(list, {OutputId{2, 6}, std::nullopt, TopCentrePlacement{}}, 400, 84);
  // Display 6 spans 800 to 1600, so the centred frame starts at 800 + (800 - 400) / 2 = 1000.
  EXPECT_EQ(placed.display, 6u);
  EXPECT_EQ(placed.frame, (FrameRect{1000, 0, 400, 84}));
}

TEST(Displays, HeadlessMonitorsRoundToDevicePixels) {
  DisplayList list{{{{-0.25, 10.5, 100.3, 50}, 2, 1, true}, {{0, 0, 100.3, 10}, 1.5, 2, false}},
                   {}};
  const auto monitors = headless_monitors(list);
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].name, "headless");
  // -0.25 times 2 is -0.5, which rounds away from zero to -1.
  EXPECT_EQ(monitors[0].position, (PhysicalPosition{-1, 21}));
  EXPECT_TRUE(monitors[0].primary);
  // 100.3 times 1.5 is 150.45, which rounds to 150.
  EXPECT_EQ(monitors[1].size.width, 150u);
  EXPECT_EQ(monitors[1].scale_factor, 1.5);
}

TEST(Displays, UnderPointerPlacementsWithoutAnXServerHoldNoPointer) {
  // An address without a server keeps the result independent of the desktop the test runs on.
  kiv::testkit::ScopedEnv display("DISPLAY", ":9999");  // nothing listens there
  EXPECT_FALSE(make_placement(OutputUnderPointer{}, CoverPlacement{}).pointer);
}

}  // namespace
}  // namespace oskel
