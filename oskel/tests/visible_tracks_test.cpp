// The visible-tracks filter of the motion gate: each test on a table of
// samples, and the sequence's track indices.
#include <gtest/gtest.h>

#include <cmath>

#include "oskel/visible_tracks.h"

namespace oskel::tracks {
namespace {

// Pairs one sample with one state at the same index, and stamps the sample with frame 7, the frame
// the tests ask for.
GateTrack track_with(GateSample sample, GateSampleState state = {GatePhase::found_with_values}) {
  sample.frame = 7;
  return {{sample}, {state}};
}

GateSample sample(float x, float y, float w, float h, float opacity = 1, uint8_t flags = 0) {
  return {7, {x, y, w, h}, opacity, flags};
}

TEST(VisibleTracks, EachTest) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    GateTrack track;
    bool visible;
  };
  // Most rows change one thing from the plain case, so a failure names the rule that broke. Limits
  // are tried from both sides: opacity 0.5 passes and 0.4999 fails, and in phase 0 one of the two
  // levels must exceed 0.6. A box at x -500 with width 500 ends exactly at 0 and counts as
  // outside.
  const Case cases[] = {
      {"plain", track_with(sample(10, 10, 20, 20)), true},
      {"opacity 0.5", track_with(sample(10, 10, 20, 20, 0.5f)), true},
      {"opacity 0.4999", track_with(sample(10, 10, 20, 20, 0.4999f)), false},
      {"NaN opacity", track_with(sample(10, 10, 20, 20, nan)), false},
      {"left of the viewport", track_with(sample(-500, 10, 500, 400)), false},
      {"8 x 8", track_with(sample(10, 10, 8, 8)), true},
      {"8 x 7.99", track_with(sample(10, 10, 8, 7.99f)), false},
      {"flag bit 1", track_with(sample(10, 10, 20, 20, 1, 0x02)), true},
      {"exiting", track_with(sample(10, 10, 20, 20, 1, 0x01)), false},
      {"bit 2", track_with(sample(10, 10, 20, 20, 1, 0x04)), false},
      {"bit 3", track_with(sample(10, 10, 20, 20, 1, 0x08)), false},
      {"phase 2", track_with(sample(10, 10, 20, 20), {GatePhase::missing, 1, 1}), false},
      {"phase 0 at 0.6", track_with(sample(10, 10, 20, 20), {GatePhase::found, 0.6f, 0.6f}), false},
      {"phase 0 above 0.6", track_with(sample(10, 10, 20, 20), {GatePhase::found, 0.61f, 0}), true},
      {"phase 0 second level", track_with(sample(10, 10, 20, 20), {GatePhase::found, 0, 0.7f}),
       true},
      {"no state", {{sample(10, 10, 20, 20)}, {}}, false},
      {"other frame", {{{8, {10, 10, 20, 20}, 1, 0}}, {{GatePhase::found_with_values}}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(visible_track(c.track, 0, 7, {100, 100}).has_value(), c.visible) << c.what;
  // A NaN viewport bound is ignored.
  EXPECT_TRUE(visible_track(track_with(sample(150, 10, 20, 20)), 0, 7, {nan, 100}));
}

TEST(VisibleTracks, SequenceCountsEveryTrack) {
  const GateTrack yes = track_with(sample(0, 0, 10, 10));
  const GateTrack no = track_with(sample(0, 0, 10, 10, 0.1f));
  GateTrack other_frame = yes;
  other_frame.samples[0].frame = 3;
  const std::vector<GateTrack> tracks{yes, no, other_frame, yes, yes};
  uint64_t frame = 7;
  const std::array<float, 2> viewport{50, 50};
  // The cursor holds pointers to frame and viewport, so both must outlive it.
  VisibleTrackCursor cursor{tracks, 0, &frame, &viewport};
  const auto visible = visible_tracks_at_frame(cursor);
  // Tracks 1 (opacity 0.1) and 2 (frame 3) drop out, yet the later hits keep their positions 3 and
  // 4 in the full list.
  ASSERT_EQ(visible.size(), 3u);
  EXPECT_EQ(visible[0].track_index, 0u);
  EXPECT_EQ(visible[1].track_index, 3u);
  EXPECT_EQ(visible[2].track_index, 4u);
  // The call uses the cursor up: no tracks remain, and the index has moved past all five.
  EXPECT_TRUE(cursor.tracks.empty());
  EXPECT_EQ(cursor.track_index, 5u);
  VisibleTrackCursor empty{{}, 0, &frame, &viewport};
  EXPECT_TRUE(visible_tracks_at_frame(empty).empty());
  // Zero capacity shows that an empty result allocates nothing.
  EXPECT_EQ(visible_tracks_at_frame(empty).capacity(), 0u);
}

}  // namespace
}  // namespace oskel::tracks
