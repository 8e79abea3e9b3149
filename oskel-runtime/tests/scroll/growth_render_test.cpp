// A list pinned to its end whose last row grows, painted on the software
// driver half way through the growth: the list shows the animated end of
// its content, so the grown row slides in from the bottom.

#include <gtest/gtest.h>

#include <cmath>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

constexpr Color kBlue{0.25f, 0.45f, 0.85f, 1};
constexpr Color kTeal{0.2f, 0.7f, 0.65f, 1};
constexpr Color kRed{0.85f, 0.25f, 0.2f, 1};

TEST(GrowthRender, APinnedListPaintsTheAnimatedEndOfAGrowingRow) {
  CommitFixture f(160, 120, 1);
  float last_height = 30;
  f.window.frame.view = [&](Cx&) {
    Element stack = Element().key("stack").width(160).column().gap(4).growth({});
    for (int i = 0; i < 5; ++i) {
      stack = std::move(stack).child(
          Element().key("row" + std::to_string(i)).size(160, 30).background(i % 2 ? kTeal : kBlue));
    }
    stack = std::move(stack).child(
        Element().key("last").size(160, last_height).background(kRed).radius(6));
    return Element()
        .key("root")
        .fill()
        .background(Color{0.95f, 0.95f, 0.95f, 1})
        .child(Element().key("list").size(160, 120).column().scroll_pinned_to_end().child(
            std::move(stack)));
  };
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  const uint32_t list = *find_live_node_by_key(f.window, "list");
  viewport_scroll_entry(f.window, list).pinned_to_end = true;
  frame_tick(f.window, 0, 1.0 / 60);
  // Six rows of 30 and five gaps of 4 in 120: the end is at 80.
  EXPECT_DOUBLE_EQ(viewport_scroll_entry(f.window, list).y, 80);

  last_height = 90;
  f.window.tree.dirty = 1;
  for (int i = 0; i < 4; ++i) frame_tick(f.window, 0, 1.0 / 60);
  const ViewportScroll& s = viewport_scroll_entry(f.window, list);
  // Half way: past the old end, short of the new one (140).
  EXPECT_GT(s.y, 80);
  EXPECT_LT(s.y, 135);
  EXPECT_TRUE(s.pinned_to_end);
  EXPECT_EQ(f.window.paint.states[list + 2].scroll[1], std::round(s.y * 64) / 64);

  test::GpuWindow gpu(160, 120);
  const test::RgbaImage image = gpu.draw(f.window);
  const auto red_at = [&](uint32_t y) {
    const size_t i = (size_t{y} * image.width + 80) * 4;
    return image.bytes[i] > 180 && image.bytes[i + 1] < 120;
  };
  // The grown row fills the bottom, its top is where the animated end puts
  // it: 170 − y below the viewport's top.
  EXPECT_TRUE(red_at(118));
  const auto top = static_cast<uint32_t>(std::ceil(170 - s.y)) + 1;
  EXPECT_TRUE(red_at(top));
  EXPECT_FALSE(red_at(top - 3));
  EXPECT_EQ(test::golden_mismatches("growth_pinned_mid_growth.png", image, 2), 0u);
}

}  // namespace
}  // namespace oskel
