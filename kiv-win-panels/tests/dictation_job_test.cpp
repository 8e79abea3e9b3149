#include "kiv-win-panels/dictation_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::panels {
namespace {

struct JobHost : VoicePanelHost {
  std::vector<std::string> notes;
  int shows_wide = 0;
  void show(bool, float width) override { shows_wide += width == kNoticeWidth; }
  void hide() override { ++hides; }
  void end_take_later(std::uint64_t, std::chrono::milliseconds) override {}
  void start_take_threads(std::uint64_t, VoiceMode) override {}
  void start_finish_thread(std::uint64_t, std::unique_ptr<RecordingHandle>) override {}
  void start_dictation_job(std::uint64_t, speech::CancelToken cancel) override {
    tokens.push_back(std::move(cancel));
  }
  int hides = 0;
  std::vector<speech::CancelToken> tokens;
  void send_recent_dictation(std::string) override {}
  bool keep_dictations() override { return false; }
  void hand_over_voice_note(std::string text, const VoiceNoteFacts&) override {
    notes.push_back(std::move(text));
  }
  void open_settings_pane(SettingsPane pane) override { panes.push_back(pane); }
  void start_model_download(std::uint64_t take) override { downloads.push_back(take); }
  std::vector<SettingsPane> panes;
  std::vector<std::uint64_t> downloads;
  i18n::UiLanguage language() override { return i18n::UiLanguage{}; }
};

class VoiceDictationJobTest : public ::testing::Test {
 protected:
  // Starts a take in `mode` whose recording is done, as the panel does.
  std::uint64_t working_take(VoiceMode mode) {
    state.start_take(mode);
    state.on_samples(state.take(), std::make_shared<const std::string>("RIFF"));
    return state.take();
  }
  void run(VoiceMode mode, const speech::CancelToken& cancel = speech::CancelToken()) {
    const auto take = working_take(mode);
    // Posts run at once: this thread stands in for the UI thread.
    VoicePost post = [this](std::move_only_function<void(VoicePanelState&)> callback) {
      callback(state);
    };
    run_dictation_thread(post, io, state.samples(), cancel, take, mode);
  }

  JobHost host;
  VoicePanelState state{host, std::make_shared<VoiceSharedFlags>()};
  DictationResult result{DictationResult::Kind::done, "see you :sig:", std::nullopt};
  std::vector<std::string> inserted;
  std::vector<std::string> statuses;
  DictationJobIo io{.dictate =
                        [this](const std::string& recording,
                               const std::function<void(const DictationStatus&)>& status,
                               const speech::CancelToken&) {
                          EXPECT_EQ(recording, "RIFF");
                          status({DictationStatusKind::Transcribing, "", 0, 0});
                          statuses.push_back(state.status());
                          return result;
                        },
                    .expand_snippets =
                        [](const std::string& text) {
                          std::string out = text;
                          if (auto at = out.find(":sig:"); at != std::string::npos)
                            out.replace(at, 5, "Ann");
                          return out;
                        },
                    .insert_text = [this](const std::string& text) -> VoiceInsertResult {
                      inserted.push_back(text);
                      return CopiedOnly{};
                    },
                    .edit = {}};
};

TEST_F(VoiceDictationJobTest, DictatedTextIsExpandedInsertedAndShown) {
  run(VoiceMode::Dictate);
  EXPECT_EQ(statuses, std::vector<std::string>{"Transcribing…"});
  EXPECT_EQ(inserted, std::vector<std::string>{"see you Ann"});
  EXPECT_EQ(state.phase(), VoicePhase::Notice);
  EXPECT_EQ(host.shows_wide, 1);
}

TEST_F(VoiceDictationJobTest, VoiceNotesAreHandedOver) {
  run(VoiceMode::VoiceNote);
  EXPECT_EQ(host.notes, std::vector<std::string>{"see you Ann"});
  EXPECT_TRUE(inserted.empty());
}

TEST_F(VoiceDictationJobTest, FailuresAndCancels) {
  result = {DictationResult::Kind::failed, "The speech service is busy", std::nullopt};
  run(VoiceMode::Dictate);
  EXPECT_EQ(state.phase(), VoicePhase::Error);
  EXPECT_EQ(state.status(), "The speech service is busy");

  speech::CancelToken cancelled;
  speech::cancel_token_cancel(cancelled);
  result = {DictationResult::Kind::done, "text", std::nullopt};
  run(VoiceMode::Dictate, cancelled);
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(state.phase(), VoicePhase::Working);
}

TEST_F(VoiceDictationJobTest, ACancelledOutcomeEndsTheTakeAndAReplacedJobIsIgnored) {
  result = {DictationResult::Kind::cancelled, "", std::nullopt};
  run(VoiceMode::Dictate);
  EXPECT_EQ(host.hides, 1);
  EXPECT_EQ(state.phase(), VoicePhase::Working);  // hidden, not an error

  // A retry starts a second job on the same take: the first job's token
  // is cancelled, so what that job finds later changes nothing.
  result = {DictationResult::Kind::failed, "late", std::nullopt};
  const auto take = working_take(VoiceMode::Dictate);
  const speech::CancelToken first = host.tokens.back();
  state.start_dictation_job();
  EXPECT_TRUE(speech::cancel_token_is_cancelled(first));
  VoicePost post = [this](std::move_only_function<void(VoicePanelState&)> callback) {
    callback(state);
  };
  run_dictation_thread(post, io, state.samples(), first, take, VoiceMode::Dictate);
  EXPECT_EQ(state.phase(), VoicePhase::Working);

  // Escape advances the take, which voids whatever a job still posts even
  // when its token were somehow left clear.
  state.end_take();
  run_dictation_thread(post, io, state.samples(), speech::CancelToken(), take, VoiceMode::Dictate);
  EXPECT_EQ(state.phase(), VoicePhase::Working);
  EXPECT_EQ(host.hides, 2);
}

TEST_F(VoiceDictationJobTest, AVoiceEditOfTooLongASelectionIsRefused) {
  bool asked = false;
  io.edit.read_selection = []() -> Result<std::optional<std::string>> {
    return std::string(2001, 'a');
  };
  io.edit.edit_text = [&](const std::string&, const std::string&,
                          const speech::CancelToken&) -> Result<std::string> {
    asked = true;
    return std::string("b");
  };
  run(VoiceMode::VoiceEdit);
  EXPECT_FALSE(asked);
  EXPECT_EQ(state.phase(), VoicePhase::Error);
  EXPECT_EQ(state.status(), "Selection is too long to edit");
}

}  // namespace
}  // namespace kiv::panels
