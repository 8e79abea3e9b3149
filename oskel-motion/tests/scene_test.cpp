/*
 * Drives a whole motion world, store and scene together, and checks what the scene composes. Tests
 * insert nodes, change them through the scene's setters and then run frames; a frame moves the
 * clock, steps the store's tracks and lets the scene turn the values into composed rectangles,
 * opacities and flags. Nodes go through entering, shown and exiting phases, and removed ids come
 * back in the report of the next frame. Because the clock is virtual, values halfway through a
 * motion can be compared without real waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "oskel-motion/curve.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/spring.h"

namespace oskel {
namespace {

// A scene driven frame by frame on a virtual 60 Hz clock.
class SceneTest : public ::testing::Test {
 protected:
  // At a scale of 1 one point is one pixel, so whole coordinates pass through edge snapping
  // unchanged and can be compared exactly. This sets the scene's factor alone; the store keeps its
  // own scale.
  SceneTest() { world.scene.scale_factor = 1.0f; }

  // The order matters: the clock must move before the store samples its tracks, and the scene
  // composes from those samples. Setters called between two frames therefore show up in the next
  // report.
  SceneFrameReport frame() {
    now += 1.0 / 60;
    motion_store_advance_clock(world.store, now);
    motion_store_step(world.store);
    return scene_step(world);
  }

  // Runs frames until nothing moves (or gives up after ten seconds).
  int settle() {
    // 600 frames at 60 Hz are ten seconds. At least one frame runs even when nothing moves, and
    // the result is the number of busy frames before the first idle one.
    for (int i = 0; i < 600; ++i)
      if (!frame().busy) return i;
    ADD_FAILURE() << "still busy after ten seconds";
    return 600;
  }

  // Parent 0 stands for a root here, so a node with id 0 can't be given as a parent through this
  // helper.
  SceneNodeInput input(Rect frame, NodeId parent = 0) {
    SceneNodeInput in;
    in.has_parent = parent != 0;
    in.parent = parent;
    in.frame = frame;
    in.spec = fade_spec;
    return in;
  }

  // Gives null when the node is gone or has not been composed yet. The pointer leads into the
  // scene's own node, not to a copy, so values needed for a later comparison have to be copied out
  // before the next frame.
  const ComposedNode* composed(NodeId id) {
    const auto index = scene_node_index(world, id);
    if (!index || !world.scene.nodes[*index].composed) return nullptr;
    return &*world.scene.nodes[*index].composed;
  }

  // The node must be in the scene, since the lookup result is used without a check. Indices are
  // reused after a removal, so fetch one again rather than keeping it across removals.
  std::uint32_t index_of(NodeId id) { return *scene_node_index(world, id); }

  // Asks for exactly one mention, so an id listed twice in a report fails just like a missing one.
  bool reported_removed(const SceneFrameReport& r, NodeId id) {
    return std::count(r.removed.begin(), r.removed.end(), id) == 1;
  }

  MotionWorld world;
  double now = 0;
  // The shared look: a node enters transparent and 12 points below its place, over 0.3 seconds.
  // The exit look keeps its defaults, and the exit takes 0.3 seconds too.
  PresenceSpec fade_spec = [] {
    PresenceSpec s;
    s.enter_duration = 0.3f;
    s.exit_duration = 0.3f;
    s.enter.opacity = 0.0f;
    s.enter.offset = {0, 12, 0, 0};
    return s;
  }();
};

TEST_F(SceneTest, EnteringNodeFadesInAndSettles) {
  scene_insert(world, 1, input({10, 20, 100, 50}), true, 0);
  // The phase changes inside the insert, before a frame has run.
  EXPECT_EQ(scene_presence_state(world, 1).phase, kEntering);
  frame();
  const ComposedNode* c = composed(1);
  ASSERT_NE(c, nullptr);
  EXPECT_LT(c->opacity, 0.2f);
  EXPECT_GT(c->rect[1], 20.0f);  // still below its place by part of the 12 pt offset
  float last = c->opacity;
  for (int i = 0; i < 5; ++i) {
    frame();
    EXPECT_GE(composed(1)->opacity, last);
    last = composed(1)->opacity;
  }
  settle();
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  EXPECT_EQ(composed(1)->opacity, 1.0f);
  EXPECT_EQ(composed(1)->rect, (std::array<float, 4>{10, 20, 100, 50}));
  EXPECT_TRUE(world.store.active.empty());
  // No deadline means the store needs no further wake-up, so a host could stop asking for frames
  // here.
  EXPECT_FALSE(motion_next_deadline(world.store).has_value());
  // Nothing dirty: the next frame composes nothing.
  EXPECT_TRUE(frame().composed.empty());
}

TEST_F(SceneTest, LeavingMidEnterKeepsTheLookThenRemovesTheNode) {
  scene_insert(world, 1, input({0, 0, 100, 50}), true, 0);
  // Six frames are 0.1 of the 0.3 seconds, which puts the node in the middle of its fade. The two
  // asserts below guard that, since a nearly finished or barely started entrance would prove
  // nothing about keeping the look.
  for (int i = 0; i < 6; ++i) frame();
  const float before = composed(1)->opacity;
  const float top_before = composed(1)->rect[1];
  ASSERT_GT(before, 0.05f);
  ASSERT_LT(before, 0.95f);
  scene_begin_exit(world, 1);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kExiting);
  // Composes again without moving the clock. The looks before and after the exit began belong to
  // the same instant, so a jump caused by the switch can't hide behind ordinary motion.
  scene_compose_now(world);
  EXPECT_NEAR(composed(1)->opacity, before, 1e-4);
  // Edges are snapped to steps of 1/64, about 0.0156, so the tolerance of 0.02 lets the position
  // differ by one step.
  EXPECT_NEAR(composed(1)->rect[1], top_before, 0.02);
  bool removed = false;
  for (int i = 0; i < 120 && !removed; ++i) {
    const SceneFrameReport r = frame();
    removed = reported_removed(r, 1);
  }
  EXPECT_TRUE(removed);
  EXPECT_FALSE(scene_node_index(world, 1).has_value());
  // Removing a node takes its tracks out of the store as well, so a later node with the same id
  // starts without leftover motion.
  EXPECT_FALSE(motion_find_track(world.store, 1, prop::kPresence).has_value());
  EXPECT_TRUE(frame().removed.empty());  // reported exactly once
  EXPECT_TRUE(world.store.active.empty());
}

TEST_F(SceneTest, ReenteringWhileLeavingResumesFromTheCurrentLook) {
  scene_insert(world, 1, input({0, 0, 100, 50}), false, 0);
  frame();
  scene_begin_exit(world, 1);
  for (int i = 0; i < 6; ++i) frame();
  const float fading = composed(1)->opacity;
  ASSERT_LT(fading, 0.95f);
  ASSERT_GT(fading, 0.05f);
  // Inserting an id that is still leaving turns the existing node around instead of adding a
  // second one. Its fade starts from the opacity it has now, not from the enter look.
  scene_insert(world, 1, input({0, 0, 100, 50}), true, 0);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kEntering);
  scene_compose_now(world);
  EXPECT_NEAR(composed(1)->opacity, fading, 1e-4);
  settle();
  ASSERT_TRUE(scene_node_index(world, 1).has_value());  // the old exit did not remove it
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  EXPECT_EQ(composed(1)->opacity, 1.0f);
}

TEST_F(SceneTest, InsertWithoutAnimationDuringExitShowsAtOnce) {
  scene_insert(world, 1, input({0, 0, 100, 50}), false, 0);
  scene_begin_exit(world, 1);
  frame();
  // Without animation the insert cancels the exit at once and also takes the new frame, so x is 5
  // in the next composition with no motion in between.
  scene_insert(world, 1, input({5, 0, 100, 50}), false, 0);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  frame();
  EXPECT_EQ(composed(1)->opacity, 1.0f);
  EXPECT_EQ(composed(1)->rect[0], 5.0f);
}

TEST_F(SceneTest, InvisibleExitRemovesAtOnce) {
  scene_insert(world, 1, input({0, 0, 10, 10}), true, 0.5f);  // delayed: presence still 0
  frame();
  // There is nothing to fade while presence is 0, so the node leaves the scene inside this call.
  // The report still comes with the next frame, as it does for a node that faded out.
  scene_begin_exit(world, 1);
  EXPECT_FALSE(scene_node_index(world, 1).has_value());
  EXPECT_TRUE(reported_removed(frame(), 1));
}

TEST_F(SceneTest, ExitFinishesOnceTheBlendedOpacityIsInvisible) {
  scene_insert(world, 1, input({0, 0, 10, 10}), false, 0);
  frame();
  scene_begin_exit(world, 1);
  double removed_at = 0;
  for (int i = 0; i < 120 && removed_at == 0; ++i)
    if (reported_removed(frame(), 1)) removed_at = now;
  ASSERT_GT(removed_at, 0.0);
  // Rebuilds the exit's own spring: it runs from 1 to 0 over 0.3 seconds and starts at 1/60
  // because one frame ran before the exit. Its end is the time at which the presence track would
  // settle, and the removal has to come earlier.
  const MotionCurve exit = spring_start(0.3f, 0.0f, 1.0 / 60, 1.0f, 0.0f, 1e-5f, 1e-4f);
  EXPECT_LT(removed_at, exit.end);  // before the presence track settled
}

TEST_F(SceneTest, ChildOfAnEarlyEnteringParentDoesNotAnimate) {
  scene_insert(world, 1, input({0, 0, 100, 100}), true, 0);
  frame();
  // The parent has to be less than half present for this case. Its child is then shown at once and
  // does not run an entrance of its own inside the parent's; after the parent has settled, the
  // next child does enter by itself.
  ASSERT_LT(scene_presence_value(world, index_of(1)), 0.5f);
  scene_insert(world, 2, input({0, 0, 10, 10}, 1), true, 0);
  EXPECT_EQ(scene_presence_state(world, 2).phase, kShown);
  settle();
  scene_insert(world, 3, input({0, 0, 10, 10}, 1), true, 0);
  EXPECT_EQ(scene_presence_state(world, 3).phase, kEntering);
  // A parent must be inserted before its children; an unknown parent id aborts instead of making
  // the node a root.
  EXPECT_DEATH(scene_insert(world, 9, input({0, 0, 1, 1}, 77), false, 0),
               "insert 9: parent 77 isn't in the scene");
}

TEST_F(SceneTest, LooksFollowTheirLimits) {
  LookDescription d;
  // Scale is clamped, and the range depends on the flags. With flags at 0 a scale of 0.2 becomes
  // 0.9; with flags at 1 it becomes 0.5, and 1.5 becomes 1.1. Blur is dropped in the first case
  // but kept at 3 once the flag is set and the offset is gone.
  d.scale = 0.2f;
  d.offset = {0, 12, 0, 0};
  d.blur = 3;
  EXPECT_EQ(presence_make_look(d, false).scale, 0.9f);
  EXPECT_EQ(presence_make_look(d, false).blur, 0.0f);
  d.flags = 1;
  EXPECT_EQ(presence_make_look(d, false).scale, 0.5f);
  d.scale = 1.5f;
  d.offset = {};
  EXPECT_EQ(presence_make_look(d, false).scale, 1.1f);
  EXPECT_EQ(presence_make_look(d, false).blur, 3.0f);
  d.opacity = 0.7f;
  // The second argument marks the look a node leaves with: its opacity is forced to 0 whatever was
  // asked, here 0.7, so that an exit ends invisible.
  EXPECT_EQ(presence_make_look(d, true).opacity, 0.0f);
  // A vanishing duration counts as instant only without bounce. A bounce of 0.1 keeps the spring
  // even at 1e-6 seconds.
  EXPECT_EQ(presence_transition(1e-6f, 0.0f).kind, TransitionKind::instant);
  EXPECT_EQ(presence_transition(1e-6f, 0.1f).kind, TransitionKind::spring);
}

TEST_F(SceneTest, RemovingASubtreeReportsEveryNodeOnceAndKeepsSiblings) {
  scene_insert(world, 1, input({0, 0, 100, 100}), false, 0);
  // Builds a small tree: 2, 3 and 4 under node 1, then 5 under 3 and 6 under 5. Removing 3 must
  // take the grandchildren along and join 2 and 4, which were not neighbours before.
  for (NodeId c : {2, 3, 4}) scene_insert(world, c, input({0, 0, 10, 10}, 1), false, 0);
  scene_insert(world, 5, input({0, 0, 5, 5}, 3), false, 0);
  scene_insert(world, 6, input({0, 0, 5, 5}, 5), false, 0);
  frame();
  const std::uint32_t freed = index_of(3);
  scene_remove_subtree(world, index_of(3));
  const SceneFrameReport r = frame();
  for (NodeId id : {3, 5, 6}) EXPECT_TRUE(reported_removed(r, id)) << id;
  EXPECT_EQ(r.removed.size(), 3u);
  const SceneNode& parent = world.scene.nodes[index_of(1)];
  // The links are scene indices, not node ids, hence the lookups. With 3 gone, 2 and 4 must point
  // at one another in both directions.
  EXPECT_EQ(parent.first_child, index_of(2));
  EXPECT_EQ(parent.last_child, index_of(4));
  EXPECT_EQ(world.scene.nodes[index_of(2)].next_sibling, index_of(4));
  EXPECT_EQ(world.scene.nodes[index_of(4)].previous_sibling, index_of(2));
  EXPECT_TRUE(frame().removed.empty());

  const std::uint32_t root = index_of(1);
  // The root's index is freed after those of its children, so it is the first one handed out
  // again.
  scene_remove_subtree(world, root);
  EXPECT_EQ(world.scene.first_root, kNone);
  EXPECT_EQ(world.scene.last_root, kNone);
  scene_insert(world, 7, input({0, 0, 1, 1}), false, 0);
  EXPECT_EQ(index_of(7), root);  // the last freed index comes back first
  EXPECT_NE(freed, root);
}

TEST_F(SceneTest, TravelCarriesTheNodeFromItsOldPlace) {
  scene_insert(world, 1, input({0, 0, 300, 300}), false, 0);
  scene_insert(world, 2, input({10, 10, 40, 20}, 1), false, 0);
  frame();
  // The last argument asks for a travel: the frame jumps to the new place in the layout while a
  // separate progress track carries the picture there from the old one.
  scene_set_node_frame(world, 2, {200, 100, 40, 20}, frame_transition_spring(0.4f, 0.0f, true));
  EXPECT_TRUE(world.scene.nodes[index_of(2)].travelling);
  frame();
  const ComposedNode* c = composed(2);
  EXPECT_GT(c->rect[0], 10.0f);
  EXPECT_LT(c->rect[0], 200.0f);
  // Travel moves the picture but does not stretch it, so the width stays at 40 on the way.
  EXPECT_EQ(c->rect[2], 40.0f);
  EXPECT_EQ((c->flags >> 8) & 3, 3u);  // travelling counts as live frame bits
  float last = c->rect[0];
  for (int i = 0; i < 5; ++i) {
    frame();
    EXPECT_GE(composed(2)->rect[0], last);
    last = composed(2)->rect[0];
  }
  settle();
  frame();
  EXPECT_FALSE(world.scene.nodes[index_of(2)].travelling);
  EXPECT_TRUE(world.scene.travelling.empty());
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{200, 100, 40, 20}));
  // The travel track is dropped on landing, so a later travel begins with a fresh one.
  EXPECT_FALSE(motion_find_track(world.store, 2, prop::kTravel).has_value());
}

// A travelling node that scales about a pivot: its position is off its
// place by what the travel progress still lacks, and moves at the rate the
// progress changes; without a pivot, or a travel track, nothing is added.
TEST_F(SceneTest, TravelShiftFollowsTheTravelProgressAboutThePivot) {
  scene_insert(world, 1, input({0, 0, 300, 300}), false, 0);
  scene_insert(world, 2, input({10, 10, 40, 20}, 1), false, 0);
  frame();
  TravelRecord record;
  record.node = 2;
  record.position = {40, 20};
  record.velocity = {3, 4};
  // Without a pivot the record's velocity is ignored too. With one but no travel track, progress
  // counts as complete: the offset is 40 * (1 - 1) = 0 and the velocity 3, 4 passes through
  // unchanged.
  EXPECT_EQ(travel_shift(world, record), (std::array<float, 4>{0, 0, 0, 0}));
  record.has_pivot = true;
  EXPECT_EQ(travel_shift(world, record), (std::array<float, 4>{0, 0, 3, 4}));
  scene_set_node_frame(world, 2, {200, 100, 40, 20}, frame_transition_spring(0.4f, 0.0f, true));
  frame();
  frame();
  const std::uint32_t slot = *motion_find_track(world.store, 2, prop::kTravel);
  const std::uint32_t lane = world.store.first_lane[slot];
  // Travel progress has one lane per axis and runs from 0 at the old place to 1 at the new one. At
  // a progress of 0.25, for example, the x shift is 40 * 0.75 = 30.
  const float sx = world.store.current[lane], sy = world.store.current[lane + 1];
  ASSERT_GT(sx, 0.0f);
  ASSERT_LT(sx, 1.0f);
  // The rate is the record's velocity times the progress, less what the growing progress takes
  // away from the remaining distance. That is why it must stay below sx * 3 and sy * 4 while the
  // travel speeds along.
  const std::array<float, 4> shift = travel_shift(world, record);
  EXPECT_FLOAT_EQ(shift[0], 40 * (1 - sx));
  EXPECT_FLOAT_EQ(shift[1], 20 * (1 - sy));
  // The progress still grows: the position's rate is below the record's.
  EXPECT_LT(shift[2], sx * 3);
  EXPECT_LT(shift[3], sy * 4);
}

TEST_F(SceneTest, MoveAnimatesTheRectAndAnInstantChangeSnaps) {
  scene_insert(world, 1, input({0, 0, 40, 20}), false, 0);
  frame();
  scene_set_node_frame(world, 1, {100, 0, 40, 20}, frame_transition_spring(0.3f, 0.0f));
  frame();
  const float moving = composed(1)->rect[0];
  EXPECT_GT(moving, 0.0f);
  EXPECT_LT(moving, 100.0f);
  // An instant change made in the middle of a spring must also end that spring; otherwise the old
  // motion would go on writing the rect after the jump.
  scene_set_node_frame(world, 1, {300, 50, 40, 20}, frame_transition_instant());
  frame();
  EXPECT_EQ(composed(1)->rect, (std::array<float, 4>{300, 50, 40, 20}));
  EXPECT_TRUE(world.store.active.empty());
}

TEST_F(SceneTest, EdgeSpecsLetTheLeadingEdgeLead) {
  scene_insert(world, 1, input({0, 0, 40, 20}), false, 0);
  frame();
  FrameTransition t = frame_transition_spring(0.3f, 0.0f);
  StartSpec fast, slow;
  // The node moves to the right, so its right edge leads. Ten times the speed of the trailing edge
  // makes the gap between them wide enough to see after six frames.
  fast.transition = transition_spring(0.1f, 0.0f);
  slow.transition = transition_spring(1.0f, 0.0f);
  t.leading = fast;
  t.trailing = slow;
  scene_set_node_frame(world, 1, {100, 0, 40, 20}, t);
  for (int i = 0; i < 6; ++i) frame();
  const ComposedNode* c = composed(1);
  EXPECT_GT(c->rect[2], 40.0f);  // the right edge ran ahead: the node stretched
}

// A spec holding a NaN is still the same as itself: every edge it drives moves.
TEST_F(SceneTest, AnEdgeSpecHoldingANaNStillMovesItsEdges) {
  scene_insert(world, 1, input({0, 0, 40, 20}), false, 0);
  frame();
  FrameTransition t = frame_transition_spring(0.3f, 0.0f);
  StartSpec odd;
  odd.transition = transition_spring(0.3f, 0.0f);
  odd.velocity = NAN;  // read only when the velocity is given, which it is not
  // A NaN compares unequal to itself, so a plain value comparison would decide that this spec
  // matches no edge, not even the one it was given for.
  t.leading = odd;
  scene_set_node_frame(world, 1, {100, 0, 40, 20}, t);
  for (int i = 0; i < 6; ++i) frame();
  const ComposedNode* c = composed(1);
  EXPECT_GT(c->rect[0], 0.0f);
  EXPECT_LT(c->rect[0], 100.0f);
  settle();
  EXPECT_EQ(composed(1)->rect, (std::array<float, 4>{100, 0, 40, 20}));
}

TEST_F(SceneTest, WideningAParentMovesTrailingChildrenAtOnce) {
  scene_insert(world, 1, input({0, 0, 200, 50}), false, 0);
  scene_insert(world, 2, input({150, 0, 40, 20}, 1), false, 0);
  scene_insert(world, 3, input({100, 0, 10, 10}, 1), false, 0);
  // A trailing child keeps its distance from the parent's right edge. The parent grows from 200 to
  // 240, so 40 is added to the child's x: 150 becomes 190 and 100 becomes 140.
  scene_set_trailing(world, index_of(2), true);
  scene_set_trailing(world, index_of(3), true);
  frame();
  // This travel has to be under way before the parent widens. For a travelling child it is the
  // destination that shifts by 40, so the child still lands at the right place without starting
  // over.
  scene_set_node_frame(world, 3, {100, 30, 10, 10}, frame_transition_spring(0.4f, 0.0f, true));
  scene_set_node_frame(world, 1, {0, 0, 240, 50}, frame_transition_instant());
  EXPECT_EQ(world.scene.nodes[index_of(2)].frame.x, 190.0f);
  EXPECT_EQ(world.scene.nodes[index_of(3)].travel.destination.x, 140.0f);
  frame();
  EXPECT_EQ(composed(2)->rect[0], 190.0f);
  settle();
  frame();
  EXPECT_EQ(composed(3)->rect[0], 140.0f);
}

TEST_F(SceneTest, CompositionNestsPositionsButKeepsOwnOpacityAndScale) {
  SceneNodeInput parent = input({100, 100, 200, 200});
  parent.opacity = 0.5f;
  scene_insert(world, 1, parent, false, 0);
  SceneNodeInput child = input({10, 20, 50, 50}, 1);
  child.opacity = 0.5f;
  scene_insert(world, 2, child, false, 0);
  scene_insert(world, 3, input({1, 2, 5, 5}, 2), false, 0);
  // The parent shows at 100 + 5 = 105, the child at 105 + 10 = 115 and the grandchild at 115 + 1 =
  // 116. Positions add up through the tree, while the 0.5 and 2.0 scales set next do not change a
  // descendant's rect.
  scene_animate_offset(world, 1, transition_instant(), 5, 0);
  scene_set_scalar_now(world, 1, prop::kScale, value_kind::kScale, 0.5f);
  scene_set_scalar_now(world, 2, prop::kScale, value_kind::kScale, 2.0f);
  frame();
  EXPECT_EQ(composed(1)->rect, (std::array<float, 4>{105, 100, 200, 200}));
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{115, 120, 50, 50}));
  EXPECT_EQ(composed(3)->rect, (std::array<float, 4>{116, 122, 5, 5}));
  EXPECT_EQ(composed(1)->opacity, 0.5f);
  EXPECT_EQ(composed(2)->opacity, 0.5f);
  EXPECT_EQ(composed(3)->opacity, 1.0f);
  EXPECT_EQ(composed(1)->scale[0], 0.5f);
  EXPECT_EQ(composed(2)->scale[0], 2.0f);
  EXPECT_EQ(composed(3)->scale[0], 1.0f);
  // The pivot is given in scene coordinates and is the centre of the node: 115 + 50 / 2 = 140 and
  // 120 + 50 / 2 = 145.
  EXPECT_EQ(composed(2)->pivot, (std::array<float, 2>{140, 145}));

  // A dirty parent recomposes its descendants, flagged as composed for it.
  scene_animate_scalar(world, 1, prop::kOpacity, 1.0f, 0.3f, 0.0f, value_kind::kOpacity);
  const SceneFrameReport r = frame();
  EXPECT_EQ(r.composed.size(), 3u);
  // The low two bits tell why a node was composed: 1 for a change of its own, 2 because an
  // ancestor changed.
  EXPECT_EQ(composed(1)->flags & 3, 1u);
  EXPECT_EQ(composed(2)->flags & 3, 2u);
  EXPECT_EQ((composed(2)->flags >> 16) & 0xFF, 4u);  // the parent's live opacity bits
  settle();
  EXPECT_EQ(composed(1)->opacity, 1.0f);
}

TEST_F(SceneTest, EdgesSnapToTheSixtyFourthPixelGrid) {
  scene_insert(world, 1, input({0.3f, 0, 10, 10}), false, 0);
  frame();
  // At scale 1 the step is 1/64: 0.3 * 64 = 19.2 rounds to 19, which is 0.296875. The right edge
  // is snapped by itself, 10.3 * 64 = 659.2 to 659, so it is checked as a sum and not as a width.
  EXPECT_EQ(composed(1)->rect[0], 0.296875f);
  EXPECT_EQ(composed(1)->rect[0] + composed(1)->rect[2], 10.296875f);
  // At scale 3 the step is 1/192: 0.3 * 192 = 57.6 rounds to 58.
  EXPECT_EQ(scene_snap(0.3f, 3.0f), 58.0f / 192.0f);
}

TEST_F(SceneTest, RevealAndBlurFollowTheLook) {
  PresenceSpec s;
  s.enter.reveal_edge = 1;
  s.enter.reveal_extent = 16;
  s.enter.blur = 3;
  SceneNodeInput in = input({0, 0, 200, 100});
  in.spec = s;
  scene_insert(world, 1, in, false, 0);
  const std::uint32_t index = index_of(1);
  // The insert without animation leaves the node fully present, so the look and a presence of 0.5
  // are put in by hand. Half of the 200 points is then still hidden, which gives the mask of 100,
  // and half of the blur of 3 remains.
  world.scene.nodes[index].look_a = presence_make_look(s.enter, false);
  ensure_scalar_track(world.store, 1, prop::kPresence, value_kind::kPresence, 0.5f);
  scene_set_scalar_now(world, 1, prop::kBlur, value_kind::kBlur, -1.5f);
  frame();
  const ComposedNode* c = composed(1);
  EXPECT_EQ(c->mask[0], 100.0f);
  EXPECT_EQ(c->reveal_feather[0], 16.0f);
  EXPECT_NE(c->flags & kFlagMasked, 0u);
  EXPECT_EQ(c->blur, 0.0f);  // 1.5 of presence blur minus 1.5
  EXPECT_EQ(c->flags & kFlagBlurred, 0u);
}

TEST_F(SceneTest, ReducedMotionFadesOnly) {
  // The scene and the store hold their own switches, and both are set here.
  world.scene.reduced_motion = true;
  world.store.reduced_motion = true;
  PresenceSpec s = fade_spec;
  s.enter.scale = 0.5f;
  s.enter.flags = 1;
  SceneNodeInput in = input({10, 10, 40, 40});
  in.spec = s;
  scene_insert(world, 1, in, true, 0);
  frame();
  // The 12 point offset and the 0.5 scale of the enter look are dropped, so place and size are
  // final from the first frame and only the opacity moves.
  EXPECT_EQ(composed(1)->rect[1], 10.0f);
  EXPECT_EQ(composed(1)->scale[0], 1.0f);
  EXPECT_GT(composed(1)->opacity, 0.0f);
  EXPECT_LT(composed(1)->opacity, 1.0f);
  settle();
  EXPECT_EQ(composed(1)->opacity, 1.0f);
}

// Positions settle within 1/128 of a physical pixel: a new scale composes
// every node again, and a scale below one counts as one.
TEST_F(SceneTest, ANewScaleReachesTheStoreAndComposesEveryNodeAgain) {
  scene_insert(world, 1, input({0, 0, 40, 40}), false, 0);
  scene_insert(world, 2, input({0, 50, 40, 40}), false, 0);
  settle();
  // The store starts at 2, because the fixture changes the scene's factor and not this one.
  EXPECT_EQ(world.store.scale, 2.0f);
  EXPECT_EQ(world.scene.nodes[index_of(1)].dirty, 0);
  // The result says whether the scale in use changed, and a change marks both nodes dirty.
  // Repeating the same value must leave them alone, or an idle scene would compose again for
  // nothing.
  EXPECT_TRUE(motion_world_set_scale(world, 3.0f));
  EXPECT_EQ(world.store.scale, 3.0f);
  EXPECT_EQ(world.scene.nodes[index_of(1)].dirty, 1);
  EXPECT_EQ(world.scene.nodes[index_of(2)].dirty, 1);
  frame();
  EXPECT_FALSE(motion_world_set_scale(world, 3.0f));
  EXPECT_EQ(world.scene.nodes[index_of(1)].dirty, 0);
  struct Case {
    float asked, stored;
    bool changed;
  };
  // The cases build on one another. Asking for 0.5 moves the stored 3 to 1; a NaN also counts as 1
  // and so changes nothing, and neither does a plain 1.
  for (const Case c : {Case{0.5f, 1, true}, Case{std::nanf(""), 1, false}, Case{1, 1, false}}) {
    EXPECT_EQ(motion_world_set_scale(world, c.asked), c.changed) << c.asked;
    EXPECT_EQ(world.store.scale, c.stored) << c.asked;
  }
}

TEST_F(SceneTest, SettersSkipStaticValuesAndStartFromThem) {
  SceneNodeInput in = input({0, 0, 10, 10});
  in.opacity = 0.8f;
  in.fill = {0, 0, 0, 0};
  scene_insert(world, 1, in, false, 0);
  // The node already shows 0.8 without a track, so the call has nothing to do and must not create
  // one.
  scene_animate_scalar(world, 1, prop::kOpacity, 0.8f, 0.3f, 0.0f, value_kind::kOpacity);
  EXPECT_FALSE(motion_find_track(world.store, 1, prop::kOpacity).has_value());
  frame();
  scene_animate_scalar(world, 1, prop::kOpacity, 0.2f, 0.3f, 0.0f, value_kind::kOpacity);
  EXPECT_EQ(*prop_current_scalar(world.store, 1, prop::kOpacity), 0.8f);  // from the still value
  EXPECT_TRUE(world.scene.nodes[index_of(1)].dirty);
  EXPECT_TRUE(scene_prop_lanes(world, index_of(1), prop::kOpacity).has_value());
  scene_set_scalar_now(world, 1, prop::kOpacity, value_kind::kOpacity, 0.8f);

  // The static fill is fully transparent, so the fade to red starts with its lanes at zero.
  scene_animate_color(world, 1, prop::kFill, {1, 0, 0, 1}, 0.3f, 0.0f);
  const std::uint32_t fill = *motion_find_track(world.store, 1, prop::kFill);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(motion_lane_sample(world.store, fill, j).value, 0.0f);

  // This property has no static value on the node, so there is nothing to animate from: the first
  // call settles on 5 and the second has a start.
  scene_animate_scalar(world, 1, 40, 5.0f, 0.3f, 0.0f, 9);
  EXPECT_EQ(*prop_current_scalar(world.store, 1, 40), 5.0f);  // first change jumps
  scene_animate_scalar(world, 1, 40, 7.0f, 0.3f, 0.0f, 9);
  frame();
  EXPECT_LT(*prop_current_scalar(world.store, 1, 40), 7.0f);  // the second animates

  scene_animate_rect(world, 1, prop::kFrame, {50, 0, 10, 10}, 0.3f, 0.0f);
  frame();
  world.scene.scene_instant = 1;
  // Frame lanes hold the edges left, top, right and bottom, so width and height are differences.
  // The rect is built 0.0005 off what is shown right now, in the middle of the motion.
  const auto lanes = *scene_prop_lanes(world, index_of(1), prop::kFrame);
  const Rect shown{lanes[0] + 0.0005f, lanes[1], lanes[2] - lanes[0], lanes[3] - lanes[1]};
  // With scene_instant set, a target this close to the shown rect does not disturb the running
  // spring. With it cleared, the same call with the same rect ends the motion.
  scene_set_frame_target(world, 1, prop::kFrame, shown);
  EXPECT_TRUE(prop_track_active(world.store, 1, prop::kFrame));  // close enough: left running
  world.scene.scene_instant = 0;
  scene_set_frame_target(world, 1, prop::kFrame, shown);
  EXPECT_FALSE(prop_track_active(world.store, 1, prop::kFrame));
}

TEST_F(SceneTest, StaticPredicatesCompareWithWhatTheNodeShowsWithoutATrack) {
  SceneNodeInput in = input({0, 0, 10, 10});
  in.fill = {0.5f, 0.25f, 0.75f, 1};
  in.radius = {4, 4, 4, 4};
  scene_insert(world, 1, in, false, 0);
  const std::uint32_t i = index_of(1);

  // The static fill as a track at it would show it: sRGB to OKLab and back.
  float lanes[4];
  color_to_lanes(in.fill, lanes);
  // A fill is compared after the round trip through the lanes, because that is what a track would
  // show; comparing with the stored value directly could miss by a rounding error.
  const Rgba shown = lanes_to_color_linear(lanes);
  EXPECT_TRUE(scene_color_is_static(world, i, prop::kFill, shown));
  EXPECT_FALSE(scene_color_is_static(world, i, prop::kFill, {1, 0, 0, 1}));
  EXPECT_FALSE(scene_color_is_static(world, i, prop::kFillColor, shown));  // no static value
  scene_animate_color(world, 1, prop::kFill, shown, 0.3f, 0.0f);
  EXPECT_FALSE(scene_has_track(world, i, prop::kFill));

  EXPECT_TRUE(scene_quad_is_static(world, i, {4, 4, 4, 4}));
  EXPECT_FALSE(scene_quad_is_static(world, i, {4, 4, 4, 5}));
  // Setting a value the node already shows creates no track, for corner radii as for opacity, fill
  // and offset.
  scene_set_quad_now(world, 1, {4, 4, 4, 4});
  EXPECT_FALSE(scene_has_track(world, i, prop::kRadius));

  EXPECT_TRUE(scene_offset_is_static_zero(world, i, 0, 0));
  EXPECT_FALSE(scene_offset_is_static_zero(world, i, 0, 3));
  scene_set_offset_now(world, 1, 0, 0);
  EXPECT_FALSE(scene_has_track(world, i, prop::kOffset));
  scene_ensure_offset_track(world, i);
  EXPECT_FALSE(scene_offset_is_static_zero(world, i, 0, 0));  // a track decides now
  // Once a fill track exists the static fill no longer decides, even for the colour the node still
  // has in its record.
  scene_animate_color(world, 1, prop::kFill, {1, 0, 0, 1}, 0.3f, 0.0f);
  EXPECT_FALSE(scene_color_is_static(world, i, prop::kFill, shown));
}

TEST_F(SceneTest, ReadersFallBackToStaticValues) {
  SceneNodeInput in = input({3, 4, 30, 40});
  in.opacity = 0.25f;
  scene_insert(world, 1, in, false, 0);
  EXPECT_EQ(*scene_prop_current(world, 1, prop::kFrame), (std::array<float, 4>{3, 4, 30, 40}));
  // The reader returns four numbers as a rect even for a scalar. The lanes are 0.25, 0, 0, 0, and
  // width is the third minus the first: 0 - 0.25 = -0.25.
  EXPECT_EQ(*scene_prop_current(world, 1, prop::kOpacity),
            (std::array<float, 4>{0.25f, 0, -0.25f, 0}));
  // Empty results have two causes: a property without a static value or track, and a node that is
  // not in the scene.
  EXPECT_FALSE(scene_prop_current(world, 1, prop::kScroll).has_value());
  EXPECT_FALSE(scene_prop_current(world, 2, prop::kFrame).has_value());
  EXPECT_EQ(*scene_offset_value(world, 1), (std::array<float, 2>{0, 0}));
  EXPECT_TRUE(scene_node_resting_at(world, 1, {3, 4, 30, 40}));
  EXPECT_FALSE(scene_node_resting_at(world, 1, {3, 4, 30, 41}));

  const Rgba fallback{0.1f, 0.2f, 0.3f, 1};
  scene_animate_color(world, 1, prop::kFillColor, {1, 0, 0, 1}, 0.3f, 0.0f);  // first change jumps
  scene_animate_color(world, 1, prop::kFillColor, {0, 0, 1, 1}, 0.3f, 0.0f);
  frame();
  const Rgba moving = animated_color_or(world, 1, prop::kFillColor, fallback);
  EXPECT_GT(moving[0], 0.0f);
  EXPECT_GT(moving[2], 0.0f);
  settle();
  // At rest the caller's fallback wins even though the track still holds blue, so a settled colour
  // follows the caller's own value. The sampling reader in the next check ignores that rule and
  // returns the track's colour.
  EXPECT_EQ(animated_color_or(world, 1, prop::kFillColor, fallback), fallback);
  EXPECT_NEAR((*sample_color_track(world, 1, prop::kFillColor))[2], 1.0f, 1e-4);
  // Without a track the stored fill reads as its lanes would.
  const struct {
    Rgba fill;
    Rgba read;
  } fills[] = {{{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}},
               {{1, 0.5f, 0, 0}, {0, 0, 0, 0}},
               {{0, 0, 0, 2}, {0, 0, 0, 1}}};
  for (const auto& c : fills) {
    // The fill is written straight into the node, so no setter makes a track. Alpha 0 wipes out
    // the colour, so 1, 0.5, 0 reads as zeros, and an alpha of 2 reads as 1.
    world.scene.nodes[*scene_node_index(world, 1)].fill = c.fill;
    const Rgba read = *sample_color_track(world, 1, prop::kFill);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(read[k], c.read[k], 1e-4) << c.fill[3] << " " << k;
  }

  set_scalar_prop(world, 1, prop::kScale, value_kind::kScale, false, std::nullopt, 2.0f, 1.0f, 0.3f,
                  0.0f);
  EXPECT_TRUE(prop_track_active(world.store, 1, prop::kScale));
  settle();
  // The handle is taken at rest to prove that the repeated call neither starts a motion nor
  // replaces the track.
  const TrackHandle before =
      motion_track_handle(world.store, *motion_find_track(world.store, 1, prop::kScale));
  set_scalar_prop(world, 1, prop::kScale, value_kind::kScale, false, std::nullopt, 2.0f, 1.0f, 0.3f,
                  0.0f);
  EXPECT_FALSE(prop_track_active(world.store, 1, prop::kScale));  // already there: nothing starts
  EXPECT_TRUE(motion_handle_live(world.store, before));
}

// The scene-index reader reads what the keyed one reads, for the scene's own
// properties (through the slot cache) and for the store's.
TEST_F(SceneTest, TheSceneIndexReaderMatchesTheKeyedReader) {
  scene_insert(world, 1, input({0, 0, 10, 10}), false, 0);
  const std::uint32_t at = index_of(1);
  // Before a track exists both readers are empty; the static scale of the node is not given in its
  // place.
  EXPECT_FALSE(prop_current_scalar(world, at, prop::kScale));
  EXPECT_FALSE(prop_current_scalar(world, at, prop::kPressScale));
  scene_animate_scalar(world, 1, prop::kScale, 2.0f, 0.3f, 0.0f, value_kind::kScale);
  // A second target for each property makes sure that there is a track to animate from, so the
  // values compared below are in motion.
  scene_animate_scalar(world, 1, prop::kScale, 0.5f, 0.3f, 0.0f, value_kind::kScale);
  scene_animate_scalar(world, 1, prop::kPressScale, 0.9f, 0.3f, 0.0f, value_kind::kScale);
  scene_animate_scalar(world, 1, prop::kPressScale, 0.7f, 0.3f, 0.0f, value_kind::kScale);
  frame();
  for (const PropId p : {prop::kScale, prop::kPressScale}) {
    const auto keyed = prop_current_scalar(world.store, 1, p);
    ASSERT_TRUE(keyed) << p;
    EXPECT_EQ(prop_current_scalar(world, at, p), keyed) << p;
  }
}

TEST_F(SceneTest, HandOffStartsTheDestinationFromTheSource) {
  SceneNodeInput src = input({10, 10, 40, 40});
  src.radius = {8, 8, 8, 8};
  src.fill = {1, 0, 0, 1};
  scene_insert(world, 1, src, false, 0);
  SceneNodeInput dst = input({200, 100, 80, 40});
  dst.radius = {2, 2, 2, 2};
  dst.fill = {0, 0, 1, 1};
  scene_insert(world, 2, dst, true, 0);
  frame();
  // The destination takes over the source's rect, radius and fill as its starting point and moves
  // on to its own. The source is removed inside the call, and the destination's unfinished
  // entrance ends as shown, so it does not fade while it moves.
  scene_apply_props(world, 1, 2, frame_transition_spring(0.3f, 0.0f), 0, 0);
  EXPECT_FALSE(scene_node_index(world, 1).has_value());
  EXPECT_EQ(scene_presence_state(world, 2).phase, kShown);
  // The clock has not moved since the hand-off, so the destination must match the source's rect
  // exactly and not just come close.
  scene_compose_now(world);
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{10, 10, 40, 40}));
  EXPECT_EQ(composed(2)->radius[0], 8.0f);
  EXPECT_NEAR(composed(2)->fill[0], 1.0f, 1e-3);
  EXPECT_EQ(composed(2)->opacity, 1.0f);
  settle();
  frame();
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{200, 100, 80, 40}));
  EXPECT_EQ(composed(2)->radius[0], 2.0f);
  EXPECT_NEAR(composed(2)->fill[2], 1.0f, 1e-3);
}

TEST_F(SceneTest, HandOffUnderReducedMotionCrossFades) {
  world.scene.reduced_motion = true;
  scene_insert(world, 1, input({10, 10, 40, 40}), false, 0);
  scene_insert(world, 2, input({200, 100, 80, 40}), false, 0);
  frame();
  // Nothing is carried across here. The source fades out in its place while the destination,
  // although already shown, starts its entrance again from near 0.
  scene_apply_props(world, 1, 2, frame_transition_spring(0.3f, 0.0f), 0, 0);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kExiting);
  EXPECT_EQ(scene_presence_state(world, 2).phase, kEntering);
  EXPECT_LT(scene_presence_value(world, index_of(2)), 0.01f);
}

TEST_F(SceneTest, OffsetSpringRunsUnlessItStaysAtStaticZeroAndOtherCurvesJump) {
  scene_insert(world, 1, input({0, 0, 10, 10}), false, 0);
  scene_animate_offset(world, 1, transition_spring(0.3f, 0.0f), 0, 0);
  EXPECT_FALSE(motion_find_track(world.store, 1, prop::kOffset).has_value());
  scene_animate_offset(world, 1, transition_spring(0.3f, 0.0f), 30, 0);
  frame();
  const float x = (*scene_offset_value(world, 1))[0];
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 30.0f);
  // A spring of 1e-6 seconds is over within one frame, which brings the running offset back to
  // exactly 0.
  scene_animate_offset(world, 1, transition_spring(1e-6f, 0.0f), 0, 0);
  frame();
  EXPECT_EQ((*scene_offset_value(world, 1))[0], 0.0f);
  // Any curve but a spring puts the offset where it goes at once.
  scene_animate_offset(world, 1, transition_tween(0.3f, easing_linear()), 12, 0);
  frame();
  EXPECT_EQ((*scene_offset_value(world, 1))[0], 12.0f);
}

TEST_F(SceneTest, InstantEnterShowsInTheSameFrame) {
  SceneNodeInput in = input({0, 0, 10, 10});
  // This duration with no bounce gives the instant transition, so the node has to leave the
  // entering phase in the frame that follows the insert, not one later.
  in.spec.enter_duration = 1e-6f;
  in.spec.enter_bounce = 0;
  scene_insert(world, 1, in, true, 0);
  frame();
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  EXPECT_EQ(composed(1)->opacity, 1.0f);
}

TEST_F(SceneTest, ExitBarelyIntoAnEnterKeepsTheCurrentLook) {
  SceneNodeInput in = input({0, 0, 10, 10});
  // At presence 0 the node already shows at 0.5, so an exit can't drop it at once as it does for
  // an invisible one.
  in.spec.enter.opacity = 0.5f;  // visible from the first moment
  scene_insert(world, 1, in, true, 0);
  ASSERT_LT(scene_presence_value(world, index_of(1)), 0.001f);
  scene_begin_exit(world, 1);
  ASSERT_TRUE(scene_node_index(world, 1).has_value());
  const SceneNode& node = world.scene.nodes[index_of(1)];
  // The exit swaps the looks' roles: presence restarts at 1 on the current blend and runs to 0 on
  // the exit look. The opacity therefore falls from 0.5 without first jumping to 1.
  EXPECT_EQ(node.look_b.opacity, 0.5f);  // the current blend, held at presence 1
  EXPECT_EQ(node.look_a.opacity, 0.0f);
  EXPECT_EQ(*prop_target_scalar(world.store, 1, prop::kPresence), 0.0f);
  frame();
  EXPECT_LE(composed(1)->opacity, 0.5f);
  EXPECT_GT(composed(1)->opacity, 0.3f);
}

// A parent that shows its children below their frames: they compose, draw,
// hand a travel over and land there; their own children follow them.
TEST_F(SceneTest, AChildShiftShowsEveryChildBelowItsFrame) {
  scene_insert(world, 1, input({0, 100, 300, 300}), false, 0);
  scene_insert(world, 2, input({10, 10, 40, 20}, 1), false, 0);
  scene_insert(world, 3, input({1, 2, 5, 5}, 2), false, 0);
  frame();
  // The shift moves the children of this node and not the node itself. Node 2 shows at 100 + 30 +
  // 10 = 140 and node 3 at 140 + 2 = 142, so the shift is counted once on the way down.
  scene_set_child_shift(world, index_of(1), 30);
  frame();
  EXPECT_EQ(composed(1)->rect, (std::array<float, 4>{0, 100, 300, 300}));
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{10, 140, 40, 20}));
  EXPECT_EQ(composed(3)->rect, (std::array<float, 4>{11, 142, 5, 5}));
  EXPECT_EQ(scene_ancestors_offset(world, index_of(3), false), (std::array<float, 2>{10, 140}));
  EXPECT_EQ(scene_node_travel_frame(world, index_of(2)).top, 140);
  // The visual rectangle, worked out on its own while an offset moves,
  // agrees with the composed one.
  scene_animate_offset(world, 2, transition_spring(0.3f, 0.0f), 0, 8);
  frame();
  EXPECT_GT(composed(2)->rect[1], 140);
  EXPECT_FALSE(scene_visual_rect_snapped(world, 2).has_value());
  settle();

  // A travel under the parent lands where the shifted frame shows, also
  // when the shift changes on its way.
  scene_set_node_frame(world, 2, {10, 60, 40, 20}, frame_transition_spring(0.3f, 0.0f, true));
  frame();
  // Node 2 still carries its settled offset of 8, so the landing place is 100 + 50 + 60 + 8 = 218.
  scene_set_child_shift(world, index_of(1), 50);
  settle();
  frame();
  EXPECT_FALSE(world.scene.nodes[index_of(2)].travelling);
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{10, 218, 40, 20}));
  // A travel handed to the frame's own motion starts where it shows.
  scene_set_node_frame(world, 2, {10, 10, 40, 20}, frame_transition_spring(0.3f, 0.0f, true));
  frame();
  const float shown = composed(2)->rect[1];
  // Replaces a travel in flight by a plain frame spring. The new motion has to start from the
  // shown place; the tolerance of 15 covers the one frame that has passed since.
  scene_set_node_frame(world, 2, {10, 0, 40, 20}, frame_transition_spring(0.3f, 0.0f));
  frame();
  EXPECT_NEAR(composed(2)->rect[1], shown, 15);
  // The end is 100 + 50 + 0 + 8 = 158: parent, shift, frame and offset.
  settle();
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{10, 158, 40, 20}));
}

TEST_F(SceneTest, TravelWaitsForAMovingParent) {
  scene_insert(world, 1, input({0, 0, 300, 300}), false, 0);
  scene_insert(world, 2, input({10, 10, 20, 20}, 1), false, 0);
  frame();
  scene_set_node_frame(world, 2, {50, 10, 20, 20}, frame_transition_spring(0.1f, 0.0f, true));
  scene_set_node_frame(world, 1, {0, 100, 300, 300}, frame_transition_spring(1.0f, 0.0f));
  // Thirty frames are half a second: the child's spring of 0.1 seconds is done by then, and the
  // parent's of 1 second is not.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FALSE(prop_track_active(world.store, 2, prop::kTravel));
  // A node stays in the travelling state until its ancestor rests as well, since its landing place
  // moves with the parent. The final y is 100 + 10 = 110.
  EXPECT_TRUE(world.scene.nodes[index_of(2)].travelling);  // the parent still moves
  settle();
  EXPECT_FALSE(world.scene.nodes[index_of(2)].travelling);
  frame();
  EXPECT_EQ(composed(2)->rect, (std::array<float, 4>{50, 110, 20, 20}));
}

TEST_F(SceneTest, ReducedMotionMovesInsteadOfTravelling) {
  world.scene.reduced_motion = true;
  scene_insert(world, 1, input({0, 0, 20, 20}), false, 0);
  frame();
  scene_set_node_frame(world, 1, {100, 0, 20, 20}, frame_transition_spring(0.3f, 0.0f, true));
  // The request for a travel is turned into an ordinary frame animation, so the motion runs on the
  // frame track.
  EXPECT_FALSE(world.scene.nodes[index_of(1)].travelling);
  EXPECT_TRUE(prop_track_active(world.store, 1, prop::kFrame));
}

TEST_F(SceneTest, RemovingAnyOneChildKeepsTheChainOfTheOthers) {
  const struct {
    NodeId removed;
    NodeId first, last;
  } cases[] = {{2, 3, 4}, {3, 2, 4}, {4, 2, 3}};
  for (const auto& c : cases) {
    // A fresh world for each case, which also loses the scale factor the fixture set. That does no
    // harm here, because no composed rectangle is read.
    world = MotionWorld{};
    scene_insert(world, 1, input({0, 0, 100, 100}), false, 0);
    for (NodeId id : {2, 3, 4}) scene_insert(world, id, input({0, 0, 10, 10}, 1), false, 0);
    // The cases take out the first, the middle and the last child, the three places where
    // different links have to be mended: the parent's first child, the siblings' own links, or the
    // parent's last child.
    scene_remove_subtree(world, index_of(c.removed));
    const SceneNode& parent = world.scene.nodes[index_of(1)];
    ASSERT_EQ(parent.first_child, index_of(c.first)) << c.removed;
    EXPECT_EQ(parent.last_child, index_of(c.last)) << c.removed;
    EXPECT_EQ(world.scene.nodes[index_of(c.first)].previous_sibling, kNone) << c.removed;
    EXPECT_EQ(world.scene.nodes[index_of(c.first)].next_sibling, index_of(c.last)) << c.removed;
    EXPECT_EQ(world.scene.nodes[index_of(c.last)].previous_sibling, index_of(c.first)) << c.removed;
    EXPECT_EQ(world.scene.nodes[index_of(c.last)].next_sibling, kNone) << c.removed;
    // The order is a flat list of indices with the parent ahead of its children and the siblings
    // in chain order, so a broken link would drop or misplace a node here.
    scene_rebuild_order(world.scene);
    EXPECT_EQ(world.scene.order,
              (std::vector<std::uint32_t>{index_of(1), index_of(c.first), index_of(c.last)}));
  }
}

TEST_F(SceneTest, AnExitWithAnOpaqueExitLookStillFadesOut) {
  SceneNodeInput in = input({0, 0, 10, 10});
  // An exit look that is still clearly visible at 0.8 would leave the node to vanish with a jump;
  // the exit forces the opacity to 0 instead.
  in.spec.exit.opacity = 0.8f;
  scene_insert(world, 1, in, false, 0);
  frame();
  scene_begin_exit(world, 1);
  float last = 1.0f;
  bool removed = false;
  for (int i = 0; i < 120 && !removed; ++i) {
    const SceneFrameReport r = frame();
    removed = reported_removed(r, 1);
    // On the removal frame the node is gone and has no composition to read, so the last value
    // comes from the frame before. It must already be below 0.05 for the removal to go unseen.
    if (!removed) {
      EXPECT_LE(composed(1)->opacity, last);
      last = composed(1)->opacity;
    }
  }
  EXPECT_TRUE(removed);
  EXPECT_LT(last, 0.05f);
}

TEST_F(SceneTest, ReplayingAnEntranceStartsAShownNodeFromItsEnterLook) {
  scene_insert(world, 1, input({0, 0, 10, 10}), false, 0);
  frame();
  ASSERT_EQ(composed(1)->opacity, 1.0f);
  // Presence goes back to the start, so the opacity drops from 1 to the enter look and fades in
  // again. The node keeps its place in the scene.
  scene_replay_enter(world, 1);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kEntering);
  frame();
  EXPECT_LT(composed(1)->opacity, 0.2f);
  settle();
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  EXPECT_EQ(composed(1)->opacity, 1.0f);

  // Only a shown node replays: one that leaves goes on leaving.
  scene_begin_exit(world, 1);
  scene_replay_enter(world, 1);
  EXPECT_EQ(scene_presence_state(world, 1).phase, kExiting);
}

TEST_F(SceneTest, AnEntranceHeldBeforeItStartsShowsAtOnce) {
  scene_insert(world, 1, input({0, 0, 10, 10}), true, 0.5f);  // delayed: presence still 0
  scene_insert(world, 2, input({0, 20, 10, 10}), true, 0);
  // Four frames are about 0.067 seconds, well inside node 1's delay of 0.5, while node 2 without a
  // delay has begun to fade in.
  for (int i = 0; i < 4; ++i) frame();
  scene_enter_after_hold(world, 1);
  scene_enter_after_hold(world, 2);  // under way: its entrance goes on
  EXPECT_EQ(scene_presence_state(world, 1).phase, kShown);
  EXPECT_EQ(scene_presence_state(world, 2).phase, kEntering);
  frame();
  EXPECT_EQ(composed(1)->opacity, 1.0f);
  EXPECT_LT(composed(2)->opacity, 1.0f);
}

TEST_F(SceneTest, ALeavingNodeKeepsTheSpecItLeavesWith) {
  scene_insert(world, 1, input({0, 0, 10, 10}), false, 0);
  PresenceSpec slow = fade_spec;
  slow.enter_duration = 2.0f;
  scene_set_presence_spec(world, 1, slow);
  EXPECT_EQ(world.scene.nodes[index_of(1)].spec.enter_duration, 2.0f);
  scene_begin_exit(world, 1);
  PresenceSpec other = fade_spec;
  other.exit_duration = 5.0f;
  // The new spec is ignored during an exit, so the duration stays at 0.3 and not 5. The first call
  // above went through because the node was still shown.
  scene_set_presence_spec(world, 1, other);
  EXPECT_EQ(world.scene.nodes[index_of(1)].spec.exit_duration, fade_spec.exit_duration);
}

TEST(PresenceSpecLayer, TheOverrideGivesTransitionsAndTheLooksCombine) {
  PresenceSpec over;
  over.enter_duration = 0.5f;
  over.exit_bounce = 0.2f;
  over.exit_hidden = 1;
  over.enter.opacity = 0.5f;
  over.enter.scale = 0.9f;
  over.enter.pivot = {0, 1};
  over.enter.offset = {1, 2, 0.1f, 0};
  over.enter.blur = 1;
  over.enter.level = 0.5f;
  over.exit.reveal_edge = 3;
  over.exit.reveal_extent = 8;
  PresenceSpec base;
  base.exit_duration = 0.7f;
  base.enter.opacity = 0.4f;
  base.enter.scale = 0.5f;
  base.enter.pivot = {1, 0};
  base.enter.offset = {10, 20, 0, 0.5f};
  base.enter.blur = std::nanf("");
  base.enter.level = 0.5f;
  base.enter.flags = 1;
  base.enter.reveal_edge = 1;
  base.enter.reveal_extent = 4;
  base.exit.reveal_edge = 0;
  base.exit.pivot = {0.25f, 0.75f};
  base.exit.blur = 2;

  // Transitions come from the override even where it has just its default, so the base's exit
  // duration of 0.7 is lost. Looks combine instead: opacity 0.5 * 0.4 = 0.2, scale 0.9 * 0.5 =
  // 0.45 and level 0.5 * 0.5 = 0.25 multiply, while offsets add up, 1 + 10 = 11 and 2 + 20 = 22.
  const PresenceSpec out = presence_spec_layer(over, base);
  EXPECT_EQ(out.enter_duration, 0.5f);
  EXPECT_EQ(out.exit_duration, over.exit_duration);
  EXPECT_EQ(out.exit_bounce, 0.2f);
  EXPECT_EQ(out.exit_hidden, 1);
  EXPECT_FLOAT_EQ(out.enter.opacity, 0.2f);
  EXPECT_FLOAT_EQ(out.enter.scale, 0.45f);
  EXPECT_EQ(out.enter.pivot, (std::array<float, 2>{0, 1}));  // the override scales
  EXPECT_EQ(out.enter.offset, (std::array<float, 4>{11, 22, 0.1f, 0.5f}));
  EXPECT_EQ(out.enter.blur, 1.0f);  // the base's is not a number
  EXPECT_EQ(out.enter.level, 0.25f);
  EXPECT_EQ(out.enter.flags, 1);
  EXPECT_EQ(out.enter.reveal_edge, 1);  // the override reveals nothing
  EXPECT_EQ(out.enter.reveal_extent, 4.0f);
  // Edge and extent of a reveal are taken as a pair from one side. The override's 3 and 8 win
  // here, where the base has an edge of 0.
  EXPECT_EQ(out.exit.reveal_edge, 3);
  EXPECT_EQ(out.exit.reveal_extent, 8.0f);
  EXPECT_EQ(out.exit.pivot, (std::array<float, 2>{0.25f, 0.75f}));  // the override keeps scale 1
  EXPECT_EQ(out.exit.blur, 2.0f);
}

}  // namespace
}  // namespace oskel
