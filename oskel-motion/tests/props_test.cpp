/*
 * Checks the helpers that create property tracks in a motion store and read them back. A test
 * makes a track at rest through one of the ensure calls, finds its slot by node and property, and
 * then reads lanes through first_lane or through the typed readers. Animated cases start a new
 * target on that slot; the clock must then be advanced before the store is stepped, or the values
 * stay where they were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oskel-motion/props.h"

namespace oskel {
namespace {

TEST(Props, EnsureLeavesAnExactRestAloneAndSnapsAnythingElse) {
  MotionStore store;
  const EnsuredTrack first =
      ensure_scalar_track(store, 1, prop::kOpacity, value_kind::kOpacity, 0.5f);
  EXPECT_TRUE(first.created);
  const EnsuredTrack again =
      ensure_scalar_track(store, 1, prop::kOpacity, value_kind::kOpacity, 0.5f);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.handle, first.handle);
  // One float step above 0.5 already counts as a different rest. The call then reports created
  // again, although the track is reused and its handle stays the same.
  const EnsuredTrack nudged = ensure_scalar_track(store, 1, prop::kOpacity, value_kind::kOpacity,
                                                  std::nextafter(0.5f, 1.0f));
  EXPECT_TRUE(nudged.created);
  EXPECT_EQ(nudged.handle, first.handle);
  EXPECT_EQ(*prop_current_scalar(store, 1, prop::kOpacity), std::nextafter(0.5f, 1.0f));

  ensure_offset_track(store, 2, 0, 0);
  const float four[] = {0, 0, 0, 0};
  // The lane count is fixed when a track is created, here at 2 by the offset helper. A later
  // four-lane use of the same node and property aborts rather than reading past its lanes.
  EXPECT_DEATH(ensure_prop_track(store, 2, prop::kOffset, 0, four),
               "property PropId\\(2\\) of NodeId\\(2\\) was created with 2 lanes, used with 4");
}

TEST(Props, ColoursRoundTripAndTransparentIsZero) {
  MotionStore store;
  ensure_color_track(store, 1, prop::kFillColor, {0.3f, 0.5f, 0.7f, 0.0f});
  const std::uint32_t slot = *motion_find_track(store, 1, prop::kFillColor);
  // Lanes hold colour weighted by alpha, so at alpha 0 the 0.3, 0.5 and 0.7 are lost and the lanes
  // are exactly zero.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store.current[store.first_lane[slot] + i], 0.0f);
  ensure_color_track(store, 2, prop::kFillColor, {0.3f, 0.5f, 0.7f, 0.5f});
  const std::uint32_t half = *motion_find_track(store, 2, prop::kFillColor);
  const Rgba back =
      lanes_to_color_linear(std::span<const float>(&store.current[store.first_lane[half]], 4));
  EXPECT_NEAR(back[0], 0.3f, 1e-4);
  EXPECT_NEAR(back[1], 0.5f, 1e-4);
  EXPECT_NEAR(back[2], 0.7f, 1e-4);
  EXPECT_EQ(back[3], 0.5f);
}

TEST(Props, FinalTargetsLookThroughQueuedSegments) {
  MotionStore store;
  ensure_scalar_track(store, 1, 100, 9, 0.0f);
  const std::uint32_t slot = *motion_find_track(store, 1, 100);
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  // The delay leaves the new segment waiting: the target reader already gives 7 while the current
  // value is still 0.
  spec.delay = 0.5f;
  const float target[] = {7.0f};
  motion_start_track(store, slot, target, spec);
  EXPECT_EQ(*prop_target_scalar(store, 1, 100), 7.0f);
  EXPECT_EQ(*prop_current_scalar(store, 1, 100), 0.0f);
  EXPECT_FALSE(prop_target_scalar(store, 1, 101).has_value());

  ensure_rect_track(store, 1, prop::kFrame, {10, 20, 30, 40});
  EXPECT_EQ(*prop_target_rect(store, 1, prop::kFrame), (Rect{10, 20, 30, 40}));
}

TEST(Props, ShadowReadsTheActiveTrackWithoutNegativeBlur) {
  MotionStore store;
  Shadow fallback;
  fallback.blur = 4;
  fallback.color = {0, 0, 0, 0.5f};
  ensure_rect_track(store, 1, prop::kShadow0, {1, 2, 6, 0});
  EXPECT_EQ(animated_shadow_or(store, 1, 0, fallback).blur, 4.0f);  // at rest: the default
  const std::uint32_t slot = *motion_find_track(store, 1, prop::kShadow0);
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.5f);
  // The third rect component carries the blur, so this drives it from 6 to -5 and makes the lower
  // bound at 0 matter.
  const Edges target = rect_to_edges({1, 2, -5, 0});
  motion_start_track(store, slot, target, spec);
  EXPECT_TRUE(node_shape_motion_active(store, 1));
  motion_store_advance_clock(store, 0.25);
  motion_store_step(store);
  const Shadow s = animated_shadow_or(store, 1, 0, fallback);
  EXPECT_GE(s.blur, 0.0f);
  EXPECT_EQ(s.color[3], 0.5f);
  TrackListing listing;
  int entries = 0;
  while (const auto entry = motion_track_listing_next(store, listing)) {
    ++entries;
    EXPECT_EQ(entry->node, 1u);
    EXPECT_EQ(entry->prop_name, "shadow");
    EXPECT_EQ(entry->value_kind, value_kind::kShape);  // shadow geometry
    EXPECT_TRUE(entry->active);
  }
  EXPECT_GE(entries, 1);
  EXPECT_EQ(prop_trace_name(91), "shadow");
  EXPECT_EQ(prop_trace_name(40), "custom");
}

}  // namespace
}  // namespace oskel
