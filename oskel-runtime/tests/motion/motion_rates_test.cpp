// Motion rates on a virtual clock: a node's rate scales the time its motion
// takes, multiplies down the subtree, and costs nothing while every rate is 1.

#include <gtest/gtest.h>

#include <cmath>

#include "commit_fixture.h"
#include "oskel-motion/props.h"

namespace oskel {
namespace {

Element sized(std::string_view key, float w, float h) {
  return Element().key(key).size(w, h);
}

void advance(CommitFixture& f, double t) {
  f.window.frame.frame_clock = t;
  motion_store_advance_clock(f.window.motion.store, t);
  motion_store_step(f.window.motion.store);
  scene_step(f.window.motion);
}

float width_now(const CommitFixture& f, std::string_view path) {
  return (*scene_prop_current(f.window.motion, f.node(path).node_id, prop::kFrame))[2];
}

TEST(MotionRates, AHalfSpeedNodeTakesTwiceAsLongAndItsChildrenFollowIt) {
  CommitFixture f;
  float width = 100;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(sized("slow", width, 20).motion_rate(0.5f).child(sized("inner", width / 2, 10)))
        .child(sized("normal", width, 20));
  });
  width = 200;
  f.commit();
  advance(f, 0.1);
  const float normal_early = width_now(f, "root/normal");
  ASSERT_GT(normal_early, 110.0f);
  ASSERT_LT(normal_early, 195.0f);
  advance(f, 0.2);
  EXPECT_NEAR(width_now(f, "root/slow"), normal_early, 0.01f);
  EXPECT_NEAR(width_now(f, "root/slow/inner"), normal_early / 2, 0.01f);
  advance(f, 2.0);
  EXPECT_EQ(width_now(f, "root/slow"), 200.0f);
}

// Each rate is clamped before it multiplies down the subtree: a child that
// asks for a negative rate under a paused parent stays paused.
TEST(MotionRates, TheStoreClampsWhatARateAsksFor) {
  struct Case {
    float rate;
    float group_rate;
    float child_rate;  // the rate of a child that asks for the same
  };
  const float nan = std::nanf("");
  for (const Case c : {Case{nan, 1.0f, 1.0f}, Case{-3.0f, 0.0f, 0.0f}, Case{-1.0f, 0.0f, 0.0f},
                       Case{0.0f, 0.0f, 0.0f}, Case{2.0f, 2.0f, 4.0f}}) {
    SCOPED_TRACE(c.rate);
    CommitFixture f;
    f.commit([&](Cx&) { return Element().key("root").fill().child(sized("a", 10, 10)); });
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(
          sized("a", 10, 10).motion_rate(c.rate).child(sized("b", 5, 5).motion_rate(c.rate)));
    });
    EXPECT_EQ(motion_group_rate(f.window.motion.store, f.node("root/a").node_id), c.group_rate);
    EXPECT_EQ(motion_group_rate(f.window.motion.store, f.node("root/a/b").node_id), c.child_rate);
  }
}

TEST(MotionRates, APausedNodeStandsStillUntilItsRateReturns) {
  CommitFixture f;
  float width = 100, rate = 0;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized("a", width, 10).motion_rate(rate));
  });
  width = 200;
  f.commit();
  advance(f, 1.0);
  EXPECT_EQ(width_now(f, "root/a"), 100.0f);
  rate = 1;
  f.commit();
  EXPECT_EQ(f.window.moves.rates_in_use, 0);
  advance(f, 3.0);
  EXPECT_EQ(width_now(f, "root/a"), 200.0f);
}

TEST(MotionRates, WindowsWhoseRatesAreAllOneHandNothingOver) {
  CommitFixture f;
  float rate = 1;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized("a", 10, 10).motion_rate(rate));
  });
  EXPECT_TRUE(f.window.tree.commit_scratch.rates.empty());
  EXPECT_TRUE(f.window.motion.store.groups.empty());

  rate = 0.5f;
  f.commit();
  EXPECT_EQ(f.window.moves.rates_in_use, 1);
  EXPECT_EQ(f.window.tree.commit_scratch.rates.size(), f.window.tree.nodes.size());
  // Back to 1: this commit still hands the rates over, the next does not.
  rate = 1;
  f.commit();
  EXPECT_EQ(f.window.moves.rates_in_use, 0);
  EXPECT_EQ(motion_group_rate(f.window.motion.store, f.node("root/a").node_id), 1.0f);
  f.commit();
  EXPECT_TRUE(f.window.tree.commit_scratch.rates.empty());
}

// A node that leaves keeps exiting on the clock it ran on while shown: its
// own rate under the rate of where it hangs.
TEST(MotionRates, ALeavingNodeExitsOnItsOwnClock) {
  const struct {
    const char* name;
    float root_rate, own_rate, leaving_rate;
  } cases[] = {{"a slow node under a root at one", 1.0f, 0.25f, 0.25f},
               {"a node under a slow root", 0.25f, 1.0f, 0.25f},
               {"a fast node under a slow root", 0.25f, 2.0f, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    bool shown = true;
    f.commit([&](Cx&) {
      Element root =
          Element().key("root").fill().motion_rate(c.root_rate).child(sized("stay", 10, 10));
      if (shown) root = std::move(root).child(sized("go", 10, 10).motion_rate(c.own_rate));
      return root;
    });
    const NodeId go = f.node("root/go").node_id;
    EXPECT_EQ(motion_group_rate(f.window.motion.store, go), c.root_rate * c.own_rate);
    shown = false;
    f.commit();
    ASSERT_TRUE(scene_node_index(f.window.motion, go));
    EXPECT_EQ(scene_presence_state(f.window.motion, go).phase, kExiting);
    EXPECT_EQ(motion_group_rate(f.window.motion.store, go), c.leaving_rate);
  }
}

}  // namespace
}  // namespace oskel
