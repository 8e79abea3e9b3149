// What the window hands its motion store: its scale factor, which sets how
// closely positions settle, and the reduced-motion setting, which turns the
// springs a commit starts into jumps and short fades.

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/content_zoom.h"
#include "window/window_resize.h"

namespace oskel {
namespace {

TEST(WindowMotionSettings, TheStoreFollowsTheWindowsScaleAndNeverGoesBelowOne) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  EXPECT_EQ(w.motion.store.scale, std::max(w.window.device_scale, 1.0f));
  struct Case {
    float scale, stored;
  };
  for (const Case c : {Case{2, 2}, Case{0.75f, 1}, Case{1.5f, 1.5f}}) {
    window_resized(w, 800, 600, c.scale);
    EXPECT_EQ(w.motion.store.scale, c.stored) << c.scale;
  }
  // A content zoom scales what a point is in pixels, and so the tolerance.
  apply_host_window_size(w, 800, 600, 1.5f);
  set_content_zoom(w, 2);
  EXPECT_EQ(w.motion.store.scale, 3.0f);
}

float opacity_of(WindowRuntimeCore& w, NodeId id, double t) {
  motion_store_advance_clock(w.motion.store, t);
  motion_store_step(w.motion.store);
  scene_step(w.motion);
  return (*scene_prop_current(w.motion, id, prop::kOpacity))[0];
}

TEST(WindowMotionSettings, WithReducedMotionAFadeIsAShortEaseAndAMoveJumps) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  float opacity = 1;
  float top = 0;
  auto view = [&](Cx&) {
    return Element().child(Element().key("a").size(10, 10).opacity(opacity).margin_top(top));
  };
  WindowRequests requests;
  run_commit(w, view, requests);
  const NodeId a = w.tree.nodes.back().node_id;

  w.window.reduce_motion = true;
  opacity = 0.5f;
  top = 40;
  w.tree.dirty = 1;
  run_commit(w, view, requests);
  const double t0 = w.motion.store.clock;
  // The frame jumps to its new place; the fade eases in and out over 0.18 s.
  opacity_of(w, a, t0);
  EXPECT_EQ((*scene_prop_current(w.motion, a, prop::kFrame))[1], 40.0f);
  EXPECT_NEAR(opacity_of(w, a, t0 + 0.09), 0.75f, 1e-4f);
  EXPECT_EQ(opacity_of(w, a, t0 + 0.18), 0.5f);
  opacity_of(w, a, t0 + 0.2);
  EXPECT_FALSE(node_has_live_tracks(w.motion.store, a));
}

}  // namespace
}  // namespace oskel
