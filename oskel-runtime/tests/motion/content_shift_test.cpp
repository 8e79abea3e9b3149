// A scrolled virtual list whose rows above the top row grow: the scroll
// takes up the move, so the rows below hold still on screen. The motion
// scene keeps their frames as they were and shows them by the list's
// content shift: they count as unmoved, and draw where the layout puts
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

constexpr int kRows = 60;

Color row_color(int i) {
  return {0.1f + 0.8f * static_cast<float>(i % 7) / 6.0f, 0.2f + 0.6f * static_cast<float>(i % 3),
          0.9f - 0.7f * static_cast<float>(i % 5) / 4.0f, 1};
}

struct ShiftFixture : CommitFixture {
  std::map<int, float> heights;  // rows not named are 40 high

  ShiftFixture() : CommitFixture(200, 200, 1) {
    window.frame.view = [this](Cx&) {
      Element list =
          Element().key("list").column().fill_width().growth(GrowthSpec{}).virtualize(40);
      for (int i = 0; i < kRows; ++i) {
        const auto h = heights.find(i);
        list = std::move(list).child(Element()
                                         .key("r" + std::to_string(i))
                                         .size(200, h == heights.end() ? 40 : h->second)
                                         .background(row_color(i)));
      }
      return Element()
          .key("root")
          .fill()
          .background(Color{1, 1, 1, 1})
          .child(Element().key("view").size(200, 200).column().scroll().child(std::move(list)));
    };
    tick_with_commit();
  }

  void tick_with_commit() {
    window.tree.dirty = 1;
    frame_tick(window, 0, 1.0 / 60);
  }
  void settle() {
    for (int i = 0; i < 120; ++i) frame_tick(window, 0, 1.0 / 60);
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(window, *find_live_node_by_key(window, "view"));
  }
  VirtualListState& list() { return window.scroll.virtual_lists.at("root/view/list"); }
  uint32_t index(int row) { return *find_live_node_by_key(window, "r" + std::to_string(row)); }
  std::array<float, 4> scene_frame(int row) {
    return *scene_prop_current(window.motion, window.tree.nodes[index(row)].node_id, prop::kFrame);
  }
};

// Scrolled to row 20 at the top, the two rows above it grow by 30 points.
TEST(ContentShift, RowsThatHoldStillOnScreenKeepTheirSceneFramesAndTheirPixels) {
  ShiftFixture f;
  f.scroll().y = 800;
  f.tick_with_commit();
  f.settle();
  ASSERT_EQ(f.list().content_shift, 0);
  test::GpuWindow gpu(200, 200);
  const test::RgbaImage before = gpu.draw(f.window);
  std::map<int, std::array<float, 4>> frames, rects;
  for (int row = 20; row < 25; ++row) {
    frames[row] = f.scene_frame(row);
    rects[row] = f.window.tree.nodes[f.index(row)].window_rect;
  }

  f.heights = {{18, 60}, {19, 50}};
  f.tick_with_commit();
  EXPECT_EQ(f.scroll().y, 830);
  EXPECT_EQ(f.list().content_shift, 30);
  for (int row = 20; row < 25; ++row) {
    SCOPED_TRACE(row);
    const RetainedNode& node = f.window.tree.nodes[f.index(row)];
    // Moved down the content, and up again by the scroll.
    EXPECT_EQ(node.window_rect[1], rects[row][1] + 30);
    // The commit passed it over: the scene holds the frame it had.
    EXPECT_EQ(f.scene_frame(row), frames[row]);
    EXPECT_FALSE(scene_has_track(f.window.motion, *scene_node_index(f.window.motion, node.node_id),
                                 prop::kFrame));
    // Painted where its window rectangle lies under the scroll.
    const Vec4& painted = f.window.paint.rects[f.index(row)];
    EXPECT_EQ(painted.y, node.window_rect[1] - 830);
    EXPECT_EQ(painted.w, 40);
  }
  // A row above the growth did move on screen, and its scene frame with it.
  EXPECT_EQ(f.scene_frame(17)[1], f.window.tree.nodes[f.index(17)].rect[1] - 30);
  EXPECT_EQ(f.window.paint.rects[f.index(17)].y, 17 * 40 - 830);

  f.settle();
  const test::RgbaImage after = gpu.draw(f.window);
  if (const char* out = std::getenv("KIV_CONTENT_SHIFT_PNG")) test::write_rgba_png(out, after);
  EXPECT_EQ(after.bytes, before.bytes);
}

// Once no row of the list is left in the scene, the shift starts from 0
// again, and the rows that come in are painted where they lie.
TEST(ContentShift, AListWithNoRowLeftInTheSceneStartsItsShiftAgain) {
  ShiftFixture f;
  f.scroll().y = 800;
  f.tick_with_commit();
  f.settle();
  f.heights = {{18, 60}};
  f.tick_with_commit();
  f.settle();
  ASSERT_EQ(f.list().content_shift, 20);

  f.scroll().y = 2000;  // every row shown leaves the window
  f.tick_with_commit();
  f.settle();
  ASSERT_GT(f.list().first, 20u);
  EXPECT_EQ(f.list().content_shift, 0);
  const uint32_t at = *find_live_node_by_key(f.window, "r50");
  const RetainedNode& row = f.window.tree.nodes[at];
  EXPECT_EQ(f.scene_frame(50)[1], row.rect[1]);
  EXPECT_EQ(f.window.paint.rects[at].y, row.window_rect[1] - f.scroll().y);
}

}  // namespace
}  // namespace oskel
