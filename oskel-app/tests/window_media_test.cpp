// Media follows a window's frames: starting a window restarts the media
// clock, a recording then runs on the frames' virtual wall time and is
// written when its end comes, and the host's media time counts from the
// start of the run.

#include "oskel-app/window_media.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel-platform/media_clock.h"
#include "oskel-platform/recorder.h"
#include "oskel/constructors.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

struct Blank {};

Element blank_view(Cx&, const Blank&, WindowAppearance) {
  return Element().key("root").fill();
}

TEST(WindowMedia, AHeadlessWindowsFramesRecordOnTheirWallTime) {
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "take.wav").string();
  // A recording already 7 s into an earlier clock when the window is built.
  set_media_clock(7.0);
  ActiveRecording recording;
  recording.source = ToneSource{440, 0.5};
  recording.sample_rate = 16000;
  recording.end_time = 0.5;
  recording.path = path;
  auto recorder = recorder_start(std::move(recording), true);
  poll_recorders();

  WindowSpec spec;
  spec.make_frames = [] { return make_runtime_frames<Blank>("Inter", Blank{}, &blank_view); };
  RuntimeStart start;
  start.size = {100, 100};
  auto started = init_window_frames(spec, std::nullopt, start);
  ASSERT_TRUE(started);
  auto& frames = *started;
  EXPECT_EQ(media_clock(), 0.0);
  frames->frame_tick(0, 0.25);
  EXPECT_EQ(media_clock(), 0.25);
  {
    std::lock_guard lock(recorder->state_mutex);
    EXPECT_EQ(recorder->state.status.kind, RecorderStatus::Kind::Recording);
    EXPECT_DOUBLE_EQ(recorder->state.elapsed, 0.25);
    EXPECT_GT(recorder->state.levels[0], -160);
  }
  frames->frame_tick(0, 0.5);
  {
    std::lock_guard lock(recorder->state_mutex);
    EXPECT_EQ(recorder->state.status.kind, RecorderStatus::Kind::MicrophoneLost);
    ASSERT_TRUE(recorder->state.saved);
    EXPECT_DOUBLE_EQ(recorder->state.saved->duration, 0.5);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 2u * 8000u);
}

TEST(WindowMedia, ARestartKeepsWhatARecordingRanSinceItsLastStep) {
  set_media_clock(7.0);
  ActiveRecording recording;
  recording.source = SilenceSource{};
  recording.sample_rate = 8000;
  auto recorder = recorder_start(std::move(recording), true);
  poll_recorders();
  set_media_clock(7.5);  // a frame moved the clock, the recorders not yet
  restart_media_clock();
  set_media_clock(0.25);
  poll_recorders();
  std::lock_guard lock(recorder->state_mutex);
  EXPECT_DOUBLE_EQ(recorder->state.elapsed, 0.75);
}

TEST(WindowMedia, TheHostsMediaTimeCountsFromTheRunsStart) {
  const Instant start = std::chrono::steady_clock::now();
  restart_media_clock(start);
  EXPECT_EQ(media_clock(), 0.0);
  step_media_at(start + std::chrono::milliseconds(1500));
  EXPECT_DOUBLE_EQ(*media_clock(), 1.5);
  // An instant before the start is the start.
  step_media_at(start - std::chrono::seconds(3));
  EXPECT_EQ(media_clock(), 0.0);
}

}  // namespace
}  // namespace oskel
