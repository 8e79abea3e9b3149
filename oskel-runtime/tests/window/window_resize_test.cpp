/*
 * Resizes a window from outside and through commits, then reads the viewport, scales, relayout
 * flag and resize request that result. For a content-sized window the two directions meet in
 * fit_height: a host height close to it is taken as the window's own, and another height clears
 * it. Commits in turn request a new height when the content's height changes.
 */
#include "window/window_resize.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/commit.h"

namespace oskel {
namespace {

TEST(WindowResize, OnlyChangesLayOutAgainAndTheTextScaleStaysAtLeastOne) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  // The fixture's window already has this size and scale, so nothing changes.
  EXPECT_FALSE(window_resized(w, 800, 600, 1));
  EXPECT_TRUE(window_resized(w, 800, 600, 0.75f));
  EXPECT_EQ(w.window.device_scale, 0.75f);
  // The device scale keeps the 0.75 it was given, while the text scale is held at 1.
  EXPECT_EQ(w.window.text_scale, 1.0f);
  EXPECT_TRUE(w.tree.relayout);
  EXPECT_TRUE(window_resized(w, 800, 600, 2));
  EXPECT_EQ(w.window.text_scale, 2.0f);
}

TEST(WindowResize, AContentSizedWindowKeepsItsHeightWithinHalfAPoint) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.window.fit_to_content = 1;
  w.window.fit_height = 300;
  // Cleared so that a set flag further down can come only from the resize.
  w.tree.relayout = 0;
  // 300.4 is 0.4 from the fitted 300, within half a point: the fit stays 300 and no layout is
  // asked for, yet the viewport takes the exact 300.4.
  host_window_resized(w, 800, 300.4f, 1);
  EXPECT_EQ(w.window.fit_height, 300);
  EXPECT_FALSE(w.tree.relayout);
  EXPECT_FALSE(w.requests.skip_motion);
  EXPECT_EQ(w.window.viewport_size[1], 300.4f);
  // Someone else's height: laid out again, snapping like any resize, though
  // the width and scale stayed.
  host_window_resized(w, 800, 420, 1);
  EXPECT_FALSE(w.window.fit_height);
  EXPECT_TRUE(w.tree.relayout);
  EXPECT_TRUE(w.requests.skip_motion);
}

TEST(WindowResize, AContentSizedWindowFollowsItsContentAndSpringsAfterTheFirstCommit) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.window.fit_to_content = 1;
  float height = 200;
  auto view = [&](Cx&) { return Element().child(Element().size(300, height)); };
  WindowRequests requests;
  run_commit(w, view, requests);
  // The first commit sizes the window at once.
  EXPECT_EQ(w.window.resize.kind, ResizeKind::pending);
  // Only the height follows the content: the width stays at the window's 800 although the child is
  // 300 wide.
  EXPECT_EQ(w.window.resize.width, 800);
  EXPECT_EQ(w.window.resize.height, 200);
  EXPECT_FALSE(w.window.resize.animated);

  // Later growth springs, with the default spring or the one asked for;
  // an instant commit and motion off do not.
  w.window.resize.kind = ResizeKind::none;
  struct Case {
    float height;
    std::optional<std::pair<float, float>> transition;
    bool instant, motion_off, animated;
    SpringSpec spring;
  };
  // Each height differs from the one before, so every case makes a request. The override pair
  // (0.5, 0.2) arrives unchanged as the spring's two values; without one they are 0.3 and 0.
  for (const Case& c : {Case{260, std::nullopt, false, false, true, {0.3f, 0}},
                        Case{320, std::pair(0.5f, 0.2f), false, false, true, {0.5f, 0.2f}},
                        Case{340, std::nullopt, true, false, false, {}},
                        Case{360, std::nullopt, false, true, false, {}}}) {
    height = c.height;
    w.window.reduce_motion = c.motion_off;
    WindowRequests r;
    r.transition_override = c.transition;
    r.instant = c.instant;
    w.tree.dirty = 1;
    run_commit(w, view, r);
    EXPECT_EQ(w.window.resize.kind, ResizeKind::pending) << c.height;
    EXPECT_EQ(w.window.resize.height, c.height);
    EXPECT_EQ(w.window.resize.animated, c.animated) << c.height;
    EXPECT_EQ(w.window.resize.spring, c.spring) << c.height;
  }
  // The same height again asks for nothing.
  w.window.resize.kind = ResizeKind::none;
  // The content is still 360 high from the last case.
  run_commit(w, view, requests);
  EXPECT_EQ(w.window.resize.kind, ResizeKind::none);
}

}  // namespace
}  // namespace oskel
