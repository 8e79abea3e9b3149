#include "kiv-win-panels/voice_take_threads.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "base/channel.h"

namespace kiv::panels {
namespace {

using Callback = std::move_only_function<void(VoicePanelState&)>;

// The UI thread's side: posted callbacks queue up and run on demand.
struct PostQueue {
  std::pair<Sender<std::shared_ptr<Callback>>, Receiver<std::shared_ptr<Callback>>> channel =
      make_channel<std::shared_ptr<Callback>>();
  VoicePost post() {
    return [sender = channel.first](Callback callback) {
      sender.send(std::make_shared<Callback>(std::move(callback)));
    };
  }
  // Runs the next callback to arrive (waiting up to 10 s).
  bool run_next(VoicePanelState& state) {
    auto callback = channel.second.recv_for(std::chrono::seconds(10));
    if (!callback) return false;
    (**callback)(state);
    return true;
  }
};

struct NullHost : VoicePanelHost {
  std::unique_ptr<RecordingHandle> finishing;
  int jobs = 0;
  void show(bool, float) override {}
  void hide() override {}
  void end_take_later(std::uint64_t, std::chrono::milliseconds) override {}
  void start_take_threads(std::uint64_t, VoiceMode) override {}
  void start_finish_thread(std::uint64_t, std::unique_ptr<RecordingHandle> recording) override {
    finishing = std::move(recording);
  }
  void start_dictation_job(std::uint64_t, speech::CancelToken) override { ++jobs; }
  void send_recent_dictation(std::string) override {}
  bool keep_dictations() override { return false; }
  void hand_over_voice_note(std::string, const VoiceNoteFacts&) override {}
  void open_settings_pane(SettingsPane) override {}
  void start_model_download(std::uint64_t) override {}
  i18n::UiLanguage language() override { return i18n::UiLanguage{}; }
};

struct HeardRecording : RecordingHandle {
  bool lost = false;
  std::optional<std::string> heard = std::string("RIFFWAVE");
  std::shared_ptr<int> stops = std::make_shared<int>(0);
  void stop() override { ++*stops; }
  std::optional<std::string> finish() override { return heard; }
  bool device_lost() override { return lost; }
};

struct FakeRecorder : VoiceRecorder {
  bool allowed = true;
  std::optional<RecordStartFailure> failure;
  std::function<void(std::span<const float>)> levels;
  std::function<void()> stopped;
  std::shared_ptr<int> stops = std::make_shared<int>(0);
  bool can_record() override { return allowed; }
  std::expected<std::unique_ptr<RecordingHandle>, RecordStartFailure> start_recording(
      std::function<void(std::span<const float>)> on_levels,
      std::function<void()> on_stopped) override {
    levels = std::move(on_levels);
    stopped = std::move(on_stopped);
    if (failure) return std::unexpected(*failure);
    auto recording = std::make_unique<HeardRecording>();
    recording->stops = stops;
    return recording;
  }
};

class TakeThreadsTest : public ::testing::Test {
 protected:
  NullHost host;
  VoicePanelState state{host, std::make_shared<VoiceSharedFlags>()};
  PostQueue queue;
};

TEST_F(TakeThreadsTest, ARecordingTakeFromStartToSamples) {
  auto recorder = std::make_shared<FakeRecorder>();
  state.start_take(VoiceMode::Dictate);
  start_recorder_thread(queue.post(), recorder, state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Recording);

  const std::vector<float> values = {0.5f, 0.7f};
  recorder->levels(values);
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.levels()[kLevelBars - 1], 0.7f);
  EXPECT_EQ(state.levels()[0], kRestLevel);

  // The recorder ends by itself: the take finishes as if asked to.
  recorder->stopped();
  ASSERT_TRUE(queue.run_next(state));
  ASSERT_TRUE(host.finishing);
  start_finish_thread(queue.post(), std::move(host.finishing), state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Working);
  ASSERT_TRUE(state.samples());
  EXPECT_EQ(*state.samples(), "RIFFWAVE");
  EXPECT_EQ(host.jobs, 1);
}

TEST_F(TakeThreadsTest, RefusalsAndFailures) {
  auto recorder = std::make_shared<FakeRecorder>();
  recorder->allowed = false;
  state.start_take(VoiceMode::VoiceNote);
  start_recorder_thread(queue.post(), recorder, state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Denied);

  recorder->allowed = true;
  recorder->failure = {RecordStartFault::microphone_failed, "Device or resource busy"};
  state.start_take(VoiceMode::VoiceNote);
  start_recorder_thread(queue.post(), recorder, state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Failed);
  // The reason travels with the failure, so the panel can say it.
  EXPECT_EQ(state.status(), "Device or resource busy");

  // A microphone lost before anything was heard fails the take.
  auto lost = std::make_unique<HeardRecording>();
  lost->lost = true;
  lost->heard.reset();
  state.start_take(VoiceMode::VoiceNote);
  start_finish_thread(queue.post(), std::move(lost), state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Failed);
  EXPECT_EQ(state.status(), "the microphone went away");
}

TEST_F(TakeThreadsTest, AnEscapeBeforeTheRecordingStartsStopsItAndAMicLostLateStillDictates) {
  auto recorder = std::make_shared<FakeRecorder>();
  state.start_take(VoiceMode::Dictate);
  start_recorder_thread(queue.post(), recorder, state.take());
  state.end_take();
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(*recorder->stops, 1);
  EXPECT_NE(state.phase(), VoicePhase::Recording);

  auto lost = std::make_unique<HeardRecording>();
  lost->lost = true;
  state.start_take(VoiceMode::Dictate);
  start_finish_thread(queue.post(), std::move(lost), state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Working);
  ASSERT_TRUE(state.samples());
  EXPECT_EQ(*state.samples(), "RIFFWAVE");
  EXPECT_EQ(host.jobs, 1);
}

TEST_F(TakeThreadsTest, ContextAndDelayedEndBelongToTheirTake) {
  state.start_take(VoiceMode::Dictate);
  start_context_thread(
      queue.post(),
      [] {
        return WindowContext{"Gedit", "notes.txt", ""};
      },
      state.take());
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.window_context().title, "notes.txt");

  const auto old_take = state.take();
  end_take_later(queue.post(), old_take, std::chrono::milliseconds(1));
  state.start_take(VoiceMode::Dictate);
  ASSERT_TRUE(queue.run_next(state));
  EXPECT_EQ(state.phase(), VoicePhase::Asking);  // the new take is untouched
}

}  // namespace
}  // namespace kiv::panels
