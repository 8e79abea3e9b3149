// The input-help bubble: when it is due, where it goes and how it looks.

#include "oskel-runtime/input_help.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-motion/color.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"

namespace oskel {
namespace {

struct HelpFixture : CommitFixture {
  explicit HelpFixture(Color root = {0, 0, 0, 0}) {
    commit([root](Cx&) {
      return Element().key("root").fill().background(root).child(
          Element().key("copy").size(40, 20).tooltip("Copy the note"));
    });
    window.pointer.pointer_position = std::array<float, 2>{10, 10};
    window.pointer.hover_target = "root/copy";
  }

  // Builds the paint at wall time `t`; the records after the walk's.
  std::vector<Instance> bubble_at(double t) {
    window.frame.wall_time = t;
    build_paint(window);
    std::vector<Instance> out;
    for (const Instance& i : window.paint.list.instances) out.push_back(i);
    // The walk paints only the root's background here.
    if (!out.empty() && out.front().rect == Vec4{0, 0, 800, 600}) out.erase(out.begin());
    return out;
  }
};

TEST(InputHelp, ShowsOnlyOnceTheDelayHasPassedAndAsksForThatFrame) {
  HelpFixture f;
  EXPECT_TRUE(f.bubble_at(0).empty());
  ASSERT_EQ(f.window.frame.wake_times, (std::vector<double>{0.5}));
  EXPECT_TRUE(f.bubble_at(0.25).empty());
  EXPECT_EQ(f.window.frame.wake_times, (std::vector<double>{0.5}));  // asked once
  const std::vector<Instance> bubble = f.bubble_at(0.5);
  ASSERT_GE(bubble.size(), 2u);
  EXPECT_TRUE(f.window.input_help.shown);
  const Instance& box = bubble[0];
  EXPECT_EQ(box.kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(box.radii, (Vec4{5, 5, 5, 5}));
  EXPECT_EQ(box.params.x, 1.0f);  // a one-point border
  // Below the 40 x 20 button, 6 points down, kept 4 points from the left.
  EXPECT_EQ(box.rect.x, 4.0f);
  EXPECT_EQ(box.rect.y, 26.0f);
  EXPECT_EQ(box.rect.w, std::ceil(box.rect.w));
  for (size_t i = 1; i < bubble.size(); ++i) EXPECT_EQ(bubble[i].kind(), InstanceKind::glyph);
  // The tooling reads what was drawn, in points.
  const float scale = f.window.window.device_scale;
  ASSERT_TRUE(f.window.input_help.drawn);
  EXPECT_EQ(f.window.input_help.drawn->text, "Copy the note");
  EXPECT_EQ(f.window.input_help.drawn->rect,
            (std::array<float, 4>{box.rect.x / scale, box.rect.y / scale, box.rect.z / scale,
                                  box.rect.w / scale}));
}

TEST(InputHelp, GoesAwayWithThePointerOrAPressAndStartsOver) {
  HelpFixture f;
  f.bubble_at(0);
  ASSERT_FALSE(f.bubble_at(1).empty());
  f.window.pointer.pointer_position = std::array<float, 2>{900, 10};  // outside the window
  EXPECT_TRUE(f.bubble_at(1.1).empty());
  EXPECT_FALSE(f.window.input_help.drawn);
  f.window.pointer.pointer_position = std::array<float, 2>{10, 10};
  EXPECT_TRUE(f.bubble_at(1.2).empty());  // the delay runs again
  EXPECT_FALSE(f.bubble_at(1.7).empty());
  f.window.pointer.capture = PointerCapture{"root/copy"};
  EXPECT_TRUE(f.bubble_at(1.8).empty());
}

// A secondary press hides the bubble as a primary one does, and the delay
// starts over while the pointer rests on the element.
TEST(InputHelp, ASecondaryPressHidesItAndTheDelayStartsOver) {
  HelpFixture f;
  f.bubble_at(0);
  ASSERT_FALSE(f.bubble_at(1).empty());
  secondary_press(f.window, 10, 10);
  secondary_release(f.window, 10, 10);
  EXPECT_TRUE(f.bubble_at(1.1).empty());
  EXPECT_FALSE(f.bubble_at(1.7).empty());
}

TEST(InputHelp, AnAncestorsHelpCoversItsChildren) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element()
                                                  .key("row")
                                                  .size(100, 30)
                                                  .tooltip("Row help")
                                                  .child(Element().key("inner").size(10, 10)));
  });
  f.window.pointer.pointer_position = std::array<float, 2>{5, 5};
  f.window.pointer.hover_target = "root/row/inner";
  f.window.frame.wall_time = 0;
  build_paint(f.window);
  EXPECT_EQ(f.window.input_help.target, "root/row");
}

TEST(InputHelp, DarkOrLightFollowsTheWindow) {
  InputHelpState help;
  const std::optional<Color> none;
  help.dark = true;
  EXPECT_TRUE(input_help_dark(help, none));
  EXPECT_TRUE(input_help_dark(help, Color{0.5f, 0.5f, 0.5f, 0.4f}));  // too transparent
  EXPECT_FALSE(input_help_dark(help, Color{0.9f, 0.9f, 0.9f, 1}));
  EXPECT_TRUE(input_help_dark(help, Color{0.1f, 0.1f, 0.1f, 1}));
  help.forced = true;
  help.dark = false;
  EXPECT_FALSE(input_help_dark(help, Color{0.1f, 0.1f, 0.1f, 1}));

  const InputHelpColors dark = input_help_colors(true, false);
  EXPECT_EQ(dark.background, (Vec4{0.17f, 0.17f, 0.17f, 1}));
  EXPECT_EQ(dark.text, (Vec4{0.93f, 0.93f, 0.93f, 1}));
  EXPECT_EQ(dark.border, (Vec4{0.14f, 0.14f, 0.14f, 0.14f}));
  const InputHelpColors light = input_help_colors(false, true);
  EXPECT_NEAR(light.background.x, srgb_encode(0.98f), 1e-6);
  EXPECT_NEAR(light.text.x, srgb_encode(0.11f), 1e-6);
  EXPECT_EQ(light.border, (Vec4{0, 0, 0, 0.16f}));
}

TEST(InputHelp, PlacementKeepsTheBubbleInsideTheWindow) {
  const std::array<float, 2> window{800, 600};
  // Below the anchor, centred on it.
  EXPECT_EQ(input_help_position({100, 100, 200, 120}, {60, 24}, window),
            (std::array<float, 2>{120, 126}));
  // Near the bottom edge: above.
  EXPECT_EQ(input_help_position({100, 570, 200, 590}, {60, 24}, window),
            (std::array<float, 2>{120, 540}));
  // Near the right edge: shifted left so that 4 points remain.
  EXPECT_EQ(input_help_position({770, 100, 800, 120}, {60, 24}, window),
            (std::array<float, 2>{736, 126}));
  // No room above either: stays below.
  EXPECT_EQ(input_help_position({0, 10, 40, 590}, {60, 24}, window),
            (std::array<float, 2>{4, 596}));
}

TEST(InputHelp, LightWindowGetsALightBubble) {
  HelpFixture f(kWhite);
  f.bubble_at(0);
  const std::vector<Instance> bubble = f.bubble_at(0.5);
  ASSERT_FALSE(bubble.empty());
  EXPECT_EQ(bubble[0].fill, (Vec4{0.98f, 0.98f, 0.98f, 1}));
  EXPECT_EQ(bubble[1].fill, (Vec4{0.11f, 0.11f, 0.11f, 1}));
}

}  // namespace
}  // namespace oskel
