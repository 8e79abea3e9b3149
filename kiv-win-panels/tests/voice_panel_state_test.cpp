#include "kiv-win-panels/voice_panel_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::panels {
namespace {

using std::chrono::milliseconds;

// Records what the state asks of its window and the program.
struct RecordingHost : VoicePanelHost {
  std::vector<std::string> calls;
  std::unique_ptr<RecordingHandle> finishing;
  bool keep = false;
  std::vector<std::string> notes;

  void show(bool expanded, float width) override {
    calls.push_back("show " + std::string(expanded ? "expanded " : "pill ") +
                    std::to_string(static_cast<int>(width)));
  }
  void hide() override { calls.push_back("hide"); }
  void end_take_later(std::uint64_t take, milliseconds delay) override {
    calls.push_back("end take " + std::to_string(take) + " after " + std::to_string(delay.count()));
  }
  void start_take_threads(std::uint64_t take, VoiceMode) override {
    calls.push_back("threads " + std::to_string(take));
  }
  void start_finish_thread(std::uint64_t, std::unique_ptr<RecordingHandle> recording) override {
    calls.push_back("finish thread");
    finishing = std::move(recording);
  }
  void start_dictation_job(std::uint64_t, speech::CancelToken) override { calls.push_back("job"); }
  void send_recent_dictation(std::string text) override { calls.push_back("recent " + text); }
  bool keep_dictations() override { return keep; }
  void hand_over_voice_note(std::string text, const VoiceNoteFacts&) override {
    notes.push_back(std::move(text));
  }
  void open_settings_pane(SettingsPane pane) override { panes.push_back(pane); }
  void start_model_download(std::uint64_t take) override { downloads.push_back(take); }
  std::vector<SettingsPane> panes;
  std::vector<std::uint64_t> downloads;
  i18n::UiLanguage language() override { return i18n::UiLanguage{}; }
};

struct FakeRecording : RecordingHandle {
  explicit FakeRecording(int& stops) : m_stops(stops) {}
  void stop() override { ++m_stops; }
  std::optional<std::string> finish() override { return std::nullopt; }
  bool device_lost() override { return false; }
  int& m_stops;
};

class VoicePanelTest : public ::testing::Test {
 protected:
  // A dictate take that is recording.
  std::uint64_t recording_take() {
    state.start_take(VoiceMode::Dictate);
    state.on_recording_started(state.take(), std::make_unique<FakeRecording>(stops));
    return state.take();
  }
  RecordingHost host;
  std::shared_ptr<VoiceSharedFlags> flags = std::make_shared<VoiceSharedFlags>();
  VoicePanelState state{host, flags};
  int stops = 0;
};

TEST_F(VoicePanelTest, ACopiedOnlyDictationWidensThePanelForSixSeconds) {
  const auto take = recording_take();
  state.finish_take();
  state.on_samples(take, std::make_shared<const std::string>("RIFF"));
  host.calls.clear();
  state.on_dictation_result(take, " Hello there. ", std::string("$0.0012"), CopiedOnly{});
  EXPECT_EQ(state.phase(), VoicePhase::Notice);
  EXPECT_EQ(state.status(), "Copied to the clipboard \u00B7 $0.0012");
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"recent  Hello there. ", "show expanded 520",
                                      "end take " + std::to_string(take) + " after 6000"}));
  EXPECT_EQ(flags->settled.load(), 1);
  EXPECT_EQ(flags->mode_plus_one.load(), 2);
  state.on_delayed_end(take);
  EXPECT_EQ(host.calls.back(), "hide");
  EXPECT_EQ(flags->active.load(), 0);
}

// "Couldn't record" alone leaves the person guessing: the failure keeps the
// audio system's reason and widens the panel so that it can be read. A
// refusal needs no reason, the panel offers the settings instead.
TEST_F(VoicePanelTest, ARecorderFailureKeepsItsReasonAndWidensThePanel) {
  struct Case {
    RecordStartFailure failure;
    VoicePhase phase;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{RecordStartFault::microphone_failed, "snd_pcm_open: Device or resource busy"},
       VoicePhase::Failed,
       {"show expanded 520"}},
      {{RecordStartFault::microphone_failed, ""}, VoicePhase::Failed, {}},
      {{RecordStartFault::not_allowed, ""}, VoicePhase::Denied, {}},
  };
  for (const Case& c : cases) {
    state.start_take(VoiceMode::Dictate);
    host.calls.clear();
    state.on_start_failed(state.take(), c.failure);
    EXPECT_EQ(state.phase(), c.phase) << c.failure.reason;
    EXPECT_EQ(state.status(), c.failure.reason);
    EXPECT_EQ(host.calls, c.calls) << c.failure.reason;
    EXPECT_EQ(flags->settled.load(), 1);
  }
  // A microphone lost before anything was heard says so.
  const auto take = recording_take();
  state.finish_take();
  host.calls.clear();
  state.on_no_samples(take, true);
  EXPECT_EQ(state.phase(), VoicePhase::Failed);
  EXPECT_EQ(state.status(), "the microphone went away");
  EXPECT_EQ(host.calls, std::vector<std::string>{"show expanded 520"});
}

TEST_F(VoicePanelTest, DictationResultsEndAsTheirInsertionSays) {
  struct Case {
    std::string text;
    std::optional<std::string> cost;
    VoiceInsertResult result;
    VoicePhase phase;
    std::string last_call;
  };
  const std::vector<Case> cases = {
      {"  \n", std::string("$0.01"), NothingInserted{}, VoicePhase::Working, "hide"},
      {"typed", std::nullopt, Inserted{}, VoicePhase::Working, "hide"},
      {"typed", std::string("$0.01"), Inserted{}, VoicePhase::Working, "after 900"},
      {"typed", std::nullopt, InsertFailed{"clipboard: gone"}, VoicePhase::Error, "recent typed"},
  };
  for (const Case& c : cases) {
    const auto take = recording_take();
    state.finish_take();
    state.on_samples(take, std::make_shared<const std::string>("RIFF"));
    state.on_dictation_result(take, c.text, c.cost, c.result);
    EXPECT_EQ(state.phase(), c.phase) << c.text;
    EXPECT_TRUE(host.calls.back().ends_with(c.last_call)) << host.calls.back();
  }
  EXPECT_EQ(state.status(), "clipboard: gone");
}

TEST_F(VoicePanelTest, KeptDictationsBecomeNotesToo) {
  host.keep = true;
  const auto take = recording_take();
  state.on_dictation_result(take, "kept words", std::nullopt, Inserted{});
  // The first result ended the take: a second one for it is stale.
  state.on_dictation_result(take, "stale", std::nullopt, Inserted{});
  EXPECT_EQ(host.notes, std::vector<std::string>{"kept words"});
}

TEST_F(VoicePanelTest, CallbacksOfAnEndedTakeAreDropped) {
  state.start_take(VoiceMode::VoiceNote);
  const auto old_take = state.take();
  EXPECT_EQ(host.calls.front(), "show pill 280");
  state.end_take();
  // The recording that answers late is stopped, not kept.
  state.on_recording_started(old_take, std::make_unique<FakeRecording>(stops));
  EXPECT_EQ(stops, 1);
  state.on_failed(old_take, "late");
  EXPECT_NE(state.status(), "late");
  EXPECT_EQ(state.phase(), VoicePhase::Asking);
}

TEST_F(VoicePanelTest, AFinishBeforeTheRecorderAnswersIsActedOnLater) {
  state.start_take(VoiceMode::Dictate);
  state.finish_take();
  EXPECT_TRUE(state.finish_pending());
  state.on_denied(state.take());
  EXPECT_EQ(host.calls.back(), "hide");
  EXPECT_FALSE(state.finish_pending());

  state.start_take(VoiceMode::Dictate);
  state.finish_take();
  state.on_recording_started(state.take(), std::make_unique<FakeRecording>(stops));
  EXPECT_EQ(host.calls.back(), "finish thread");
  EXPECT_TRUE(state.finishing());
}

TEST_F(VoicePanelTest, LevelsStopMovingOnceFinishing) {
  const auto take = recording_take();
  std::array<float, kLevelBars> loud{};
  loud.fill(0.5f);
  state.on_levels(take, loud, std::chrono::steady_clock::now() - std::chrono::seconds(7));
  EXPECT_EQ(state.levels()[0], 0.5f);
  EXPECT_EQ(state.elapsed_seconds(), 7u);
  state.finish_take();
  std::array<float, kLevelBars> quiet{};
  state.on_levels(take, quiet, std::chrono::steady_clock::now());
  EXPECT_EQ(state.levels()[0], 0.5f);
}

TEST_F(VoicePanelTest, ThePrimaryActionDoesWhatTheTakeOffers) {
  // Refused recording: only the microphone settings, the phase stays.
  state.start_take(VoiceMode::Dictate);
  state.on_denied(state.take());
  state.primary_action();
  EXPECT_EQ(host.panes, std::vector<SettingsPane>{SettingsPane::microphone});
  EXPECT_EQ(state.phase(), VoicePhase::Denied);

  // A missing model with kept samples: a download for this take, which then
  // dictates the same samples; a failed download shows its text.
  const auto take = recording_take();
  state.finish_take();
  state.on_samples(take, std::make_shared<const std::string>("RIFF"));
  state.on_failed(take, std::string(kSpeechModelNeeded));
  host.calls.clear();
  state.primary_action();
  EXPECT_EQ(host.downloads, std::vector<std::uint64_t>{take});
  EXPECT_EQ(state.phase(), VoicePhase::Working);
  EXPECT_EQ(flags->settled.load(), 0);
  state.on_download_progress(take, "Speech model 33%");
  EXPECT_EQ(state.status(), "Speech model 33%");
  state.on_download_result(take, false, "Could not download the speech model");
  EXPECT_EQ(state.phase(), VoicePhase::Error);
  EXPECT_EQ(flags->settled.load(), 1);
  state.on_download_result(take, true, "");
  EXPECT_EQ(host.calls.back(), "job");

  // Any other error reruns the job on the kept samples, without recording.
  state.on_failed(take, "network down");
  host.calls.clear();
  state.primary_action();
  EXPECT_EQ(host.calls, std::vector<std::string>{"job"});
  EXPECT_EQ(host.downloads.size(), 1u);

  // A download result after the take ended changes nothing.
  state.end_take();
  state.on_download_result(take, true, "");
  EXPECT_EQ(host.calls.back(), "hide");

  // No samples yet: a new take in the same mode.
  state.start_take(VoiceMode::VoiceEdit);
  const auto before = state.take();
  state.on_failed(before, "odd");
  state.primary_action();
  EXPECT_EQ(state.take(), before + 1);
  EXPECT_EQ(state.mode(), VoiceMode::VoiceEdit);
  EXPECT_EQ(state.phase(), VoicePhase::Asking);
}

TEST_F(VoicePanelTest, StatusTexts) {
  const auto en = i18n::UiLanguage{};
  EXPECT_EQ(status_text({DictationStatusKind::Downloading, "", 1, 2}, en), "Speech model 50%");
  EXPECT_EQ(status_text({DictationStatusKind::Downloading, "", 5, 2}, en), "Speech model 100%");
  EXPECT_EQ(status_text({DictationStatusKind::Downloading, "", 1, 0}, en),
            "Downloading speech model…");
  EXPECT_EQ(status_text({DictationStatusKind::Message, "", 0, 0}, en), "Couldn't transcribe");
  EXPECT_EQ(status_text({DictationStatusKind::Message, "odd failure", 0, 0}, en), "odd failure");
  EXPECT_EQ(status_text({DictationStatusKind::Transcribing, "", 0, 0}, en), "Transcribing…");
  EXPECT_EQ(status_text({DictationStatusKind::CleaningUp, "", 0, 0}, en), "Cleaning up…");
}

}  // namespace
}  // namespace kiv::panels
