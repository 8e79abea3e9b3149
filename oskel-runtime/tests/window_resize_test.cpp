/*
 * Checks what a resize does to scales, viewport and relayout, including for a window fitted to its
 * content.
 */
#include "oskel-runtime/window_resize.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"

namespace oskel {
namespace {

TEST(WindowResize, OnlyChangesLayOutAgainAndTheTextScaleStaysAtLeastOne) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  // The same size and scale as before the call count as no change.
  EXPECT_FALSE(window_resized(w, 800, 600, 1));
  EXPECT_TRUE(window_resized(w, 800, 600, 0.75f));
  EXPECT_EQ(w.device_scale, 0.75f);
  EXPECT_EQ(w.text_scale, 1.0f);
  EXPECT_TRUE(w.relayout);
  EXPECT_TRUE(window_resized(w, 800, 600, 2));
  EXPECT_EQ(w.text_scale, 2.0f);
}

TEST(WindowResize, AContentSizedWindowKeepsItsHeightWithinHalfAPoint) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.fit_to_content = 1;
  w.fit_height = 300;
  w.relayout = 0;
  // 300.4 is 0.4 away from the fitted 300, so the fit stays, yet the viewport takes the exact
  // height.
  host_window_resized(w, 800, 300.4f, 1);
  EXPECT_EQ(w.fit_height, 300);
  EXPECT_FALSE(w.relayout);
  EXPECT_EQ(w.viewport_size[1], 300.4f);
  // 120 away from the fitted height, so the fit is dropped.
  host_window_resized(w, 800, 420, 1);
  EXPECT_FALSE(w.fit_height);
  EXPECT_TRUE(w.relayout);
}

}  // namespace
}  // namespace oskel
