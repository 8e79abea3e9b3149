// The trace's position error: how far travelling nodes still are from their
// laid-out frames, in physical pixels.

#include "oskel-tooling/position_error.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

class PositionErrorTest : public ::testing::Test {
 protected:
  PositionErrorTest() { world.scene.scale_factor = 2.0f; }

  void frame() {
    now += 1.0 / 60;
    motion_store_advance_clock(world.store, now);
    motion_store_step(world.store);
    scene_step(world);
  }

  void insert(NodeId id, Rect rect, NodeId parent = 0) {
    SceneNodeInput in;
    in.has_parent = parent != 0;
    in.parent = parent;
    in.frame = rect;
    scene_insert(world, id, in, false, 0);
  }

  MotionWorld world;
  double now = 0;
};

TEST_F(PositionErrorTest, AnEmptyOrRestingSceneHasNoError) {
  ScenePositionError error = scene_position_error(world);
  EXPECT_EQ(error.edges, 0u);
  EXPECT_EQ(error.largest_px, 0.0);
  insert(1, {0, 0, 300, 300});
  insert(2, {10, 10, 40, 20}, 1);
  frame();
  // A plain spring move is not a travel.
  scene_set_node_frame(world, 2, {100, 10, 40, 20}, frame_transition_spring(0.4f, 0.0f));
  frame();
  error = scene_position_error(world);
  EXPECT_EQ(error.edges, 0u);
  EXPECT_EQ(error.largest_px, 0.0);
}

TEST_F(PositionErrorTest, ATravellingNodeIsMeasuredUntilItArrives) {
  insert(1, {5, 5, 300, 300});
  insert(2, {10, 10, 40, 20}, 1);
  insert(3, {0, 0, 10, 10}, 1);
  frame();
  scene_set_node_frame(world, 2, {200, 100, 40, 20}, frame_transition_spring(0.4f, 0.0f, true));
  // Not yet under way: it shows where it was, 190 points left of its place.
  ScenePositionError error = scene_position_error(world);
  EXPECT_EQ(error.edges, 4u);
  EXPECT_FLOAT_EQ(error.largest_px, 380.0);

  frame();
  const double under_way = scene_position_error(world).largest_px;
  EXPECT_GT(under_way, 0.0);
  EXPECT_LT(under_way, 380.0);
  for (int i = 0; i < 600 && world.scene.nodes[*scene_node_index(world, 2)].travelling; ++i)
    frame();
  error = scene_position_error(world);
  EXPECT_EQ(error.edges, 0u);
  EXPECT_EQ(error.largest_px, 0.0);
}

}  // namespace
}  // namespace oskel
