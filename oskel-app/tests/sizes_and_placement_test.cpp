// The size and placement rules a window host applies to OS windows.

#include <gmock/gmock.h>

#include <cmath>

#include "oskel-app/placement.h"
#include "oskel-app/window_options.h"

namespace oskel {
namespace {

using kiv::window::PhysicalPosition;

// An explicit min_size wins over the fallback, and the fallback wins over the built-in 420x400.
// Either axis that is larger than max_size is then cut down to it: with a maximum of 300x800 the
// width drops from 420 to 300 while the height stays 400.
TEST(WindowSizes, MinimumFollowsOptionsFallbackAndMaximum) {
  // NaN in a maximum means no limit on that axis. With a maximum of NaN by 300 the width keeps its
  // 420 and only the height comes down from 400 to 300.
  const float nan = std::nanf("");
  struct Case {
    WindowOptions options;
    std::optional<LogicalSize> fallback;
    LogicalSize minimum;
  } cases[] = {
      {{}, std::nullopt, {420, 400}},
      {{.max_size = LogicalSize{300, 800}}, std::nullopt, {300, 400}},
      {{.min_size = LogicalSize{200, 100}}, LogicalSize{500, 500}, {200, 100}},
      {{}, LogicalSize{500, 90}, {500, 90}},
      {{.max_size = LogicalSize{nan, 300}}, std::nullopt, {420, 300}},
  };
  // The rows have no names, so a failure prints the expected minimum to tell which row it was.
  for (const auto& c : cases)
    EXPECT_EQ(minimum_inner_size(c.options, c.fallback), c.minimum)
        << c.minimum.width << "x" << c.minimum.height;
}

TEST(WindowSizes, RequestedSizeIsClampedToTheLimits) {
  // The minimum is worked out with the same maximum that the clamp gets, which makes it 300x400.
  // The plain default of 420 would lie above the maximum width of 300, and the two limits would
  // contradict each other.
  const LogicalSize minimum = minimum_inner_size({.max_size = LogicalSize{300, 800}}, {});
  // Both sides are too small and each is raised by itself: 200 to 300 and 200 to 400.
  EXPECT_EQ(clamp_to_size_limits({200, 200}, minimum, LogicalSize{300, 800}),
            (LogicalSize{300, 400}));
  EXPECT_EQ(clamp_to_size_limits({1000, 1000}, minimum, LogicalSize{300, 800}),
            (LogicalSize{300, 800}));
  // Without a maximum only the lower limit counts, and 900x700 is already above 420x400.
  EXPECT_EQ(clamp_to_size_limits({900, 700}, kDefaultMinimumSize, std::nullopt),
            (LogicalSize{900, 700}));
}

TEST(WindowSizes, AResizeWithinAPixelOfTheRequestTakesTheRequestedSize) {
  // The request has fractions while a window may report whole pixels, such as 600x351. Taking the
  // requested size back keeps that rounding out of the stored size. The tolerance includes exactly
  // one pixel, and both axes must be within it: a width of 602 is 1.6 away, so the whole reported
  // size is taken, height included.
  const LogicalSize asked{600.4f, 350.6f};
  struct Case {
    LogicalSize reported;
    std::optional<LogicalSize> requested;
    LogicalSize taken;
  } cases[] = {
      {{600, 351}, asked, asked},
      {{601.4f, 349.6f}, asked, asked},        // one pixel off on each side
      {{602, 351}, asked, {602, 351}},         // the width is someone else's
      {{600, 352}, asked, {600, 352}},         // so is the height
      {{600, 351}, std::nullopt, {600, 351}},  // nothing was asked
  };
  for (const auto& c : cases)
    EXPECT_EQ(size_answering_request(c.reported, c.requested), c.taken)
        << c.reported.width << "x" << c.reported.height;
}

TEST(WindowSizes, DefaultBelowItsMinimumIsReportedOnce) {
  auto warning = small_default_size_warning("bar", {400, 84}, kDefaultMinimumSize);
  ASSERT_TRUE(warning);
  // Only the start of the message is fixed here; whatever follows the two sizes may change without
  // breaking the test.
  EXPECT_THAT(*warning, ::testing::StartsWith("oskel: window bar: its size 400x84 is below its "
                                              "minimum size 420x400"));
  EXPECT_FALSE(small_default_size_warning("main", {800, 600}, kDefaultMinimumSize));
}

TEST(Placement, AnchoredBarSitsAboveTheBottomOfItsOutput) {
  // The values after the anchor are: measure from the bottom, a vertical margin of 56, and a
  // horizontal margin of 0.
  const PlacementMode bar = AnchoredPlacement{HorizontalAnchor::centre, true, 56, 0};
  // Scale 1, an output at (1920, 0).
  FrameRect frame = placement_frame(bar, 1920, 1080, 400, 84);
  // In the frame x is (1920 - 400) / 2 = 760 and y is 1080 - 84 - 56 = 940. The output's origin
  // then adds 1920 to x.
  EXPECT_EQ(placed_position({1920, 0}, 1, frame), (PhysicalPosition{2680, 940}));
  // Scale 2: a 3840 by 2160 output is 1920 by 1080 logical.
  frame = placement_frame(bar, 3840 / 2.0f, 2160 / 2.0f, 400, 84);
  // The frame is again (760, 940) in logical units, and the scale of 2 doubles it to physical
  // pixels.
  EXPECT_EQ(placed_position({0, 0}, 2, frame), (PhysicalPosition{1520, 1880}));
}

TEST(Placement, FramesOfEveryMode) {
  // The right anchor gives x = 1920 - 400 - 20 = 1500. An explicit width of 0 becomes 1, so a
  // frame never collapses there, and the cover mode ignores the window's own 400x84.
  struct Case {
    PlacementMode mode;
    FrameRect frame;
  } cases[] = {
      {AnchoredPlacement{HorizontalAnchor::left, false, 10, 20}, {20, 10, 400, 84}},
      {AnchoredPlacement{HorizontalAnchor::right, false, 10, 20}, {1500, 10, 400, 84}},
      {ExplicitPlacement{5, 6, 0, 30}, {5, 6, 1, 30}},
      {CoverPlacement{}, {0, 0, 1920, 1080}},
      {TopCentrePlacement{}, {760, 0, 400, 84}},
  };
  for (const auto& c : cases) EXPECT_EQ(placement_frame(c.mode, 1920, 1080, 400, 84), c.frame);
}

TEST(Placement, OutputChoice) {
  kiv::window::MonitorInfo left{"A", {0, 0}, {1920, 1080}, 1, {}, false, 7};
  kiv::window::MonitorInfo right{"B", {1920, 0}, {1920, 1080}, 1, {}, true, 9};
  left.crtc = 70;
  right.crtc = 90;
  const std::vector monitors{left, right};
  const auto chosen = [&](const Placement& placement,
                          std::optional<kiv::window::MonitorInfo> current = std::nullopt) {
    // The result is dereferenced unchecked, so this helper is for calls that must find an output.
    // The empty monitor list is tested directly at the end.
    return choose_output(kiv::window::Backend::x11, monitors, current, placement)->name;
  };
  Placement placement{PrimaryOutput{}, std::nullopt, CoverPlacement{}};
  // B carries the primary flag although it is second in the list, so taking the first monitor
  // would fail here.
  EXPECT_EQ(chosen(placement), "B");
  placement.selector = OutputUnderPointer{};
  placement.pointer = PhysicalPosition{100, 100};
  EXPECT_EQ(chosen(placement), "A");
  placement.pointer = PhysicalPosition{1920, 0};  // the left one's right edge is outside it
  EXPECT_EQ(chosen(placement), "B");
  placement.pointer.reset();
  placement.selector = OutputId{2, 7};
  EXPECT_EQ(chosen(placement), "A");
  // A missing output falls back to the window's own monitor, then the first.
  placement.selector = OutputId{2, 99};
  EXPECT_EQ(chosen(placement, right), "B");
  EXPECT_EQ(chosen(placement), "A");
  // This selector brings its monitor along. B is chosen with no current monitor given, where the
  // fallback would have ended at A.
  placement.selector = GivenOutput{right, std::nullopt};
  EXPECT_EQ(chosen(placement), "B");
  // With no monitors there is no result, even though the selector still carries one.
  EXPECT_FALSE(choose_output(kiv::window::Backend::x11, {}, std::nullopt, placement));
}

TEST(ContentResize, CentresWithAQuarterOfTheFreeHeightAbove) {
  ContentResizeGeometry g{{0, 0}, {1920, 1080}, {100, 100}, {640, 480}, {640, 480}, 1};
  // Horizontally (1920 - 800) / 2 = 560. The free height is 1080 - 600 = 480, and a quarter of it,
  // 120, goes above the window.
  EXPECT_EQ(content_resize_position(g, kiv::window::LogicalSize{800, 600}, true),
            (PhysicalPosition{560, 120}));
  // Without a size or a centre request the window stays where it is.
  EXPECT_FALSE(content_resize_position(g, std::nullopt, false));
}

TEST(ContentResize, HandleRequestsFoldIntoWhatIsPending) {
  using Spring = std::pair<float, float>;
  // The pending resize that the centre-only row starts from; its size and spring must survive a
  // request that names neither.
  const PendingResize sized{LogicalSize{500, 300}, Spring{0.3F, 0.0F}, true, false};
  struct Case {
    const char* name;
    std::optional<PendingResize> pending;
    ResizeRequest request;
    bool motion_off;
    PendingResize merged;
  } cases[] = {
      {"animated size",
       std::nullopt,
       {std::array{640.0F, 480.0F}, true, false},
       false,
       {LogicalSize{640, 480}, Spring{0.3F, 0.0F}, true, false}},
      {"motion off drops the spring",
       std::nullopt,
       {std::array{640.0F, 480.0F}, true, false},
       true,
       {LogicalSize{640, 480}, std::nullopt, true, false}},
      {"centre alone keeps the pending size",
       sized,
       {std::nullopt, false, true},
       false,
       {LogicalSize{500, 300}, Spring{0.3F, 0.0F}, true, true}},
      {"nothing pending, nothing asked", std::nullopt, {}, false, {}},
      {"centre stays set",
       PendingResize{std::nullopt, std::nullopt, false, true},
       {std::array{10.0F, 20.0F}, false, false},
       false,
       {LogicalSize{10, 20}, std::nullopt, false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merge_resize_request(c.pending, c.request, c.motion_off), c.merged) << c.name;
}

TEST(ContentResize, GrowingNearTheEdgeMovesBackOnlyAsFarAsNeeded) {
  // Near the right edge: pulled left just enough to stay on the output.
  ContentResizeGeometry g{{0, 0}, {1920, 1080}, {1500, 100}, {400, 300}, {400, 300}, 1};
  // The new right edge would be 1500 + 600 = 2100, which is 180 past 1920, so x becomes 1320. The
  // height does not change and y stays.
  EXPECT_EQ(content_resize_position(g, kiv::window::LogicalSize{600, 300}, false),
            (PhysicalPosition{1320, 100}));
  // Already hanging over the edge: its far edge stays where it was.
  g.outer_position = {1700, 100};
  // The old right edge was 1700 + 400 = 2100, so x becomes 2100 - 600 = 1500. The window is not
  // pulled fully onto the output.
  EXPECT_EQ(content_resize_position(g, kiv::window::LogicalSize{600, 300}, false),
            (PhysicalPosition{1500, 100}));
}

}  // namespace
}  // namespace oskel
