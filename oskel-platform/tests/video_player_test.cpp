// Players on a platform without a decoder: the clock, the failure a start
// records, the grey placeholder a failed video shows once, and audio players
// moved on by the frame driver.

#include "oskel-platform/video_player.h"

#include <gtest/gtest.h>

#include "oskel-platform/media_clock.h"

namespace oskel {
namespace {

TEST(VideoPlayer, TheFirstLivePaintFailsAVideoAndShowsTheGreyPlaceholderOnce) {
  NativeSurfaceShared surface;
  // Without a player the hash passes through unchanged, and there is no playback to start.
  EXPECT_EQ(video_frame_hash(77, &surface, nullptr), 77u);
  EXPECT_FALSE(video_start_playback(nullptr, surface, 0, true, nullptr));

  auto player = video_player_make(false);
  auto calls = std::make_shared<int>(0);
  player->on_change = std::make_shared<const std::function<void()>>([calls] { ++*calls; });
  // Taken before the start, so that the difference checked below can come only from the player's
  // own state.
  const std::uint64_t before = video_frame_hash(77, &surface, player.get());
  auto viewer = std::make_shared<int>(1);
  const auto step = video_start_playback(player, surface, 0.5, true, viewer);
  ASSERT_TRUE(step);
  EXPECT_FALSE(step->needs_frame);
  EXPECT_EQ(step->changes, 1u);
  EXPECT_EQ(*calls, 1);
  const VideoSnapshot snapshot = video_snapshot(*player);
  EXPECT_EQ(snapshot.kind, "video");
  EXPECT_EQ(snapshot.state, "failed");
  EXPECT_EQ(snapshot.error, "video playback isn't supported on this platform yet");
  EXPECT_NE(video_frame_hash(77, &surface, player.get()), before);

  ASSERT_TRUE(surface.pending);
  EXPECT_EQ(surface.pending->width, 32u);
  EXPECT_EQ(surface.pending->height, 18u);
  // Pixels take four bytes: byte 0 is a colour channel with the grey value 70, byte 3 the alpha,
  // fully opaque.
  EXPECT_EQ(surface.pending->plane0[0], 70);
  EXPECT_EQ(surface.pending->plane0[3], 255);

  // Emptied by hand so that a second placeholder would be noticed. The failure is already
  // recorded, so the next paint adds neither a picture nor a call.
  surface.pending.reset();
  video_start_playback(player, surface, 1.0, true, viewer);
  EXPECT_FALSE(surface.pending);
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(player->viewers.size(), 1u);  // the same window is listed once
}

TEST(VideoPlayer, TheClockLoopsOrEndsAtTheDuration) {
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping);
    VideoPlayerState state;
    // Cleared because a loading player ignores the clock.
    state.loading = false;
    state.duration = 10;
    state.playing = true;
    state.looping = looping;
    // Ties clock time 100 to position 0. At clock 112 the player is 12 s in, which is 12 - 10 = 2
    // when looping and is held at 10 otherwise.
    state.anchor = {100.0, 0.0};
    video_advance_clock(state, 112);
    EXPECT_DOUBLE_EQ(state.position, looping ? 2 : 10);
    EXPECT_EQ(state.ended, !looping);
    EXPECT_EQ(state.playing, looping);
    // Coming to the end counts as a change, but starting over in a loop does not.
    EXPECT_EQ(state.changes, looping ? 0u : 1u);
  }
  // A seek past the end stops at it; a loading player does not move.
  VideoPlayerState seek;
  seek.loading = false;
  seek.duration = 4;
  seek.pending_seek = 9;
  video_advance_clock(seek, 1);
  EXPECT_DOUBLE_EQ(seek.position, 4);
  // A fresh state counts as loading, so neither playing nor the pending seek moves its position.
  VideoPlayerState loading;
  loading.playing = true;
  loading.pending_seek = 3;
  video_advance_clock(loading, 1);
  EXPECT_DOUBLE_EQ(loading.position, 0);
}

TEST(VideoPlayer, TheLastFrameIndexIsTheRoundedFrameCountLessOne) {
  NativeSurfaceShared surface;
  auto player = video_player_make(false);
  {
    std::lock_guard lock(player->state_mutex);
    player->state.loading = false;
    player->state.duration = 1.0;
    player->state.frame_interval = 0.3;  // 3.33 frames: 3
    // 0.95 / 0.3 is 3.17, which would be frame 3. With three frames the last index is 2, so the
    // shown frame is held there.
    player->state.position = 0.95;
  }
  video_start_playback(player, surface, 0, true, nullptr);
  const VideoSnapshot snapshot = video_snapshot(*player);
  EXPECT_EQ(player->state.shown_frame, 2);
  // The frame is worked out and its request counted even though the player ends up failed for want
  // of a decoder.
  EXPECT_EQ(snapshot.frame_requests, 1u);
  EXPECT_EQ(snapshot.state, "failed");
}

TEST(VideoPlayer, AudioPlayersMoveWithTheFrameDriverOutsideInteractiveRuns) {
  auto audio = video_player_make(true);
  {
    std::lock_guard lock(audio->state_mutex);
    audio->state.playing = true;
  }
  // In an interactive run the tick sets the media clock but leaves the audio player alone, so it
  // is still loading.
  tick_videos(3.5, true);
  EXPECT_EQ(media_clock(), 3.5);
  EXPECT_EQ(video_snapshot(*audio).state, "loading");
  // Outside an interactive run the tick starts the player itself, and that start records the
  // failure without any paint.
  tick_videos(4.0, false);
  const VideoSnapshot snapshot = video_snapshot(*audio);
  EXPECT_EQ(snapshot.kind, "audio");
  EXPECT_EQ(snapshot.error, "audio playback isn't supported on this platform yet");
  // A paint of an audio player asks for no frame and shows no placeholder.
  NativeSurfaceShared surface;
  const auto step = video_start_playback(audio, surface, 4.0, true, nullptr);
  ASSERT_TRUE(step);
  EXPECT_FALSE(step->needs_frame);
  EXPECT_FALSE(surface.pending);
}

}  // namespace
}  // namespace oskel
