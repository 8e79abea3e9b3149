// Elements' repeating motions on a virtual clock: a pulse runs from one
// value to the other and back each period, survives rebuilds that ask for
// the same loop, and stops when views no longer ask for it.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "motion/element_loops.h"
#include "oskel-motion/scene.h"

namespace oskel {
namespace {

LoopSpec pulse(double period = 2.0) {
  return LoopSpec{Oscillate{0.5f, 1.0f}, period, 0.0};
}

float factor_at(CommitFixture& f, double t) {
  f.window.frame.frame_clock = t;
  return loop_opacity_factor(f.window, f.node("root/dot").node_id);
}

TEST(ElementLoops, APulseRisesOverHalfItsPeriodAndFallsBackOverTheOther) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element().key("dot").size(6, 6).loop(pulse()));
  });
  ASSERT_EQ(f.window.moves.loops.size(), 1u);
  EXPECT_TRUE(element_loops_running(f.window));
  struct Case {
    double t;
    float factor;
  };
  for (const Case c : {Case{0.0, 0.5f}, Case{0.5, 0.75f}, Case{1.0, 1.0f}, Case{1.5, 0.75f},
                       Case{2.0, 0.5f}, Case{3.0, 1.0f}})
    EXPECT_NEAR(factor_at(f, c.t), c.factor, 1e-3) << "at " << c.t;
}

// Keyframes on the window's clock and a one-shot sequence fade their
// element too: the keyframes by their value, the sequence by its value
// times its key's weight, held at its last key once played.
TEST(ElementLoops, KeyframesAndASequenceFadeTheirElement) {
  ClockKeyframes frames;
  frames.points = {{0.0f, 0.2f}, {1.0f, 1.0f}};
  frames.period = 1;
  Sequence once;
  once.keys = {{easing_linear(), 0.0, 0.2f, 1.0f},
               {easing_linear(), 0.5, 1.0f, 0.5f},
               {easing_linear(), 1.0, 0.6f, 1.0f}};
  for (const bool sequence : {false, true}) {
    SCOPED_TRACE(sequence ? "sequence" : "keyframes");
    CommitFixture f;
    const LoopSpec spec = sequence ? LoopSpec{once, 2.0, 0.0} : LoopSpec{frames, 1.0, 0.0};
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(Element().key("dot").size(6, 6).loop(spec));
    });
    struct Case {
      double t;
      float factor;
    };
    const std::vector<Case> cases = sequence
                                        ? std::vector<Case>{{0.0, 0.2f}, {1.0, 0.5f}, {3.0, 0.6f}}
                                        : std::vector<Case>{{0.0, 0.2f}, {0.5, 0.6f}, {1.25, 0.4f}};
    for (const Case c : cases) EXPECT_NEAR(factor_at(f, c.t), c.factor, 1e-3) << "at " << c.t;
  }
}

TEST(ElementLoops, AnEqualLoopKeepsRunningAndADroppedOneStops) {
  CommitFixture f;
  bool looping = true;
  double period = 2.0;
  f.commit([&](Cx&) {
    Element dot = Element().key("dot").size(6, 6);
    if (looping) dot = std::move(dot).loop(pulse(period));
    return Element().key("root").fill().child(std::move(dot));
  });
  f.window.frame.frame_clock = 1.0;
  f.commit();  // the same loop again: no restart at the new time
  EXPECT_NEAR(factor_at(f, 1.0), 1.0f, 1e-3);
  period = 4.0;
  f.commit();  // a changed loop goes on from the phase it reached
  EXPECT_NEAR(factor_at(f, 1.0), 1.0f, 1e-3);
  looping = false;
  f.commit();
  EXPECT_TRUE(f.window.moves.loops.empty());
  EXPECT_FALSE(element_loops_running(f.window));
  EXPECT_EQ(factor_at(f, 1.5), 1.0f);
}

// A reset, or motion switched off, holds a sequence at its end.
TEST(ElementLoops, AResetOrMotionOffHoldsASequenceAtItsEnd) {
  Sequence once;
  once.keys = {{easing_linear(), 0.0, 0.2f, 1.0f}, {easing_linear(), 1.0, 0.6f, 1.0f}};
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "motion off");
    CommitFixture f;
    const auto view = [&](Cx& cx) {
      if (!reset && f.builds > 1) cx.reduce_motion = 1;
      return Element().key("root").fill().child(
          Element().key("dot").size(6, 6).loop(LoopSpec{once, 2.0, 0.0}));
    };
    f.commit(view);
    EXPECT_NEAR(factor_at(f, 0.0), 0.2f, 1e-3);
    f.window.tree.dirty = 1;
    f.requests.reset = reset;
    f.commit();
    // Shown with motion on, the sequence stays where it was put.
    f.window.motion.scene.reduced_motion = false;
    EXPECT_NEAR(factor_at(f, 0.0), 0.6f, 1e-3);
  }
}

TEST(ElementLoops, UnderReducedMotionAPulseRestsAtItsFirstValue) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element().key("dot").size(6, 6).loop(pulse()));
  });
  f.window.motion.scene.reduced_motion = true;
  EXPECT_EQ(factor_at(f, 1.0), 0.5f);
  EXPECT_FALSE(element_loops_running(f.window));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ElementLoops, ASpinTurnsOnceAPeriodAndOnlyASpinTurns) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("dot").size(6, 6).loop(LoopSpec{Spin{}, 2.0, 0.0}));
  });
  const NodeId dot = f.node("root/dot").node_id;
  f.window.frame.frame_clock = 0.5;
  EXPECT_NEAR(loop_spin_angle(f.window, dot), 3.14159265f / 2, 1e-4);
  EXPECT_EQ(loop_spin_angle(f.window, f.node("root").node_id), 0.0f);
  EXPECT_EQ(loop_opacity_factor(f.window, dot), 1.0f);
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("dot").size(6, 6).loop(LoopSpec{Oscillate{0.5f, 1.0f}, 2.0, 0.0}));
  });
  EXPECT_EQ(loop_spin_angle(f.window, dot), 0.0f);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A drift moves its node by fractions of the node's size; under reduced
// motion it rests halfway.
TEST(ElementLoops, ADriftMovesItsNodeByFractionsOfItsSize) {
  CommitFixture f;
  const LoopSpec drift{EasedDrift{easing_linear(), {0, 0}, {0.5f, -1}}, 2.0, 0.0};
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(Element().key("dot").size(40, 10).loop(drift));
  });
  const NodeId dot = f.node("root/dot").node_id;
  struct Case {
    double t;
    bool reduced;
    std::array<float, 2> offset;
  };
  for (const Case c :
       {Case{0.5, false, {5, -2.5f}}, Case{1.0, false, {10, -5}}, Case{0.5, true, {10, -5}}}) {
    f.window.motion.scene.reduced_motion = c.reduced;
    f.window.frame.frame_clock = c.t;
    apply_loop_offsets(f.window);
    const auto offset = scene_offset_value(f.window.motion, dot);
    ASSERT_TRUE(offset) << c.t;
    EXPECT_NEAR((*offset)[0], c.offset[0], 1e-4) << c.t;
    EXPECT_NEAR((*offset)[1], c.offset[1], 1e-4) << c.t;
  }
  // A drift that stops (here: becomes a pulse, then no loop) leaves the node
  // at its own offset.
  for (const bool pulsing : {true, false}) {
    f.commit([&](Cx&) {
      Element dot = Element().key("dot").size(40, 10);
      if (pulsing) dot = std::move(dot).loop(pulse());
      return Element().key("root").fill().child(std::move(dot));
    });
    f.window.frame.frame_clock = 1.5;
    apply_loop_offsets(f.window);
    scene_step(f.window.motion);
    EXPECT_EQ(scene_offset_value(f.window.motion, dot), (std::array<float, 2>{0, 0})) << pulsing;
  }
}

}  // namespace
}  // namespace oskel
