// The step machine against a fake host: openings, moves, skips, endings,
// the tick and the background results.

#include <gtest/gtest.h>

#include "fake_setup_host.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/setup_tasks.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::core::OnboardStep;
using kiv::setup::current_step;
using kiv::setup::OnboardMode;
using kiv::setup::testing::Harness;

oskel::KeyInput key_of(oskel::KeyKind kind) {
  oskel::KeyInput key;
  key.value = oskel::KeyValue::of(kind);
  return key;
}

kiv::core::Settings first_start() {
  return {};
}

kiv::core::Settings finished_before(std::string build) {
  kiv::core::Settings settings;
  settings.onboarded_build = std::move(build);
  return settings;
}

TEST(OnboardOpening, AStoredStepReopensAnUnfinishedFirstOnboarding) {
  const struct {
    std::string stored;
    std::optional<OnboardStep> expected;
  } cases[] = {{"home", OnboardStep::preferences}, {"look", OnboardStep::preferences},
               {"dictate", OnboardStep::dictate},  {"capture", OnboardStep::capture},
               {"Dictate", OnboardStep::welcome},  {"", OnboardStep::welcome},
               {"nosuch", OnboardStep::welcome}};
  for (const auto& c : cases) {
    kiv::core::Settings settings;
    settings.onboard_step = c.stored;
    Harness h(settings);
    kiv::setup::reset_onboarding(h.state);
    EXPECT_EQ(h.state.mode, OnboardMode::full) << c.stored;
    EXPECT_EQ(current_step(h.state), c.expected) << c.stored;
    // The stored name follows the step shown.
    EXPECT_EQ(h.state.settings.onboard_step, kiv::core::onboard_step_name(*c.expected)) << c.stored;
  }
}

TEST(OnboardOpening, EnteringTheDictationStepProbesOnce) {
  kiv::core::Settings settings;
  settings.onboard_step = "dictate";
  Harness h(settings);
  kiv::setup::reset_onboarding(h.state);
  h.drain();
  EXPECT_EQ(h.host->engine_probes, 1);
  EXPECT_EQ(h.host->fn_probes, 1);
  ASSERT_TRUE(h.state.engine);
  // Syncing again on the same step runs no entry action.
  kiv::setup::sync_onboard_step(h.state);
  kiv::setup::reload_settings_copy(h.state);
  EXPECT_EQ(h.host->engine_probes, 1);
}

TEST(OnboardOpening, AFinishedOnboardingReopensAsResumeUnlessForced) {
  {
    kiv::core::Settings settings = finished_before("older");
    settings.onboard_step = "dictate";
    Harness h(settings);
    kiv::setup::reset_onboarding(h.state);
    EXPECT_EQ(h.state.mode, OnboardMode::resume);
    EXPECT_EQ(current_step(h.state), OnboardStep::resume);
    EXPECT_TRUE(h.commits->empty());
  }
  {
    Harness h(finished_before("older"));
    h.host->forced = true;
    kiv::setup::reset_onboarding(h.state);
    EXPECT_EQ(h.state.mode, OnboardMode::full);
    EXPECT_EQ(current_step(h.state), OnboardStep::welcome);
  }
}

TEST(OnboardSteps, KeysMoveThroughTheStepsAndTheEndFinishesOnce) {
  Harness h(first_start());
  kiv::setup::reset_onboarding(h.state);
  // Escape on the first step changes nothing but is handled.
  EXPECT_TRUE(kiv::setup::onboard_key(h.state, key_of(oskel::KeyKind::escape), false));
  EXPECT_EQ(h.state.step_index, 0u);
  // Keys belong to a focused text field.
  EXPECT_FALSE(kiv::setup::onboard_key(h.state, key_of(oskel::KeyKind::enter), true));
  EXPECT_EQ(h.state.step_index, 0u);
  for (OnboardStep expected :
       {OnboardStep::capture, OnboardStep::dictate, OnboardStep::preferences, OnboardStep::done}) {
    EXPECT_TRUE(kiv::setup::onboard_key(h.state, key_of(oskel::KeyKind::enter), false));
    EXPECT_EQ(current_step(h.state), expected);
  }
  EXPECT_EQ(kiv::setup::footer_labels(h.state).primary, "Open inbox");
  EXPECT_TRUE(kiv::setup::onboard_key(h.state, key_of(oskel::KeyKind::enter), false));
  EXPECT_TRUE(h.state.finished);
  EXPECT_EQ(*h.hides, 1);
  ASSERT_EQ(*h.endings, std::vector<bool>{false});
  EXPECT_EQ(h.state.settings.onboarded_build, h.host->identity);
  EXPECT_EQ(h.state.settings.onboard_step, "");
  EXPECT_EQ(h.commits->back().onboarded_build, h.host->identity);
  // A settings reload that was on its way saves no step over the finished one.
  const size_t commits = h.commits->size();
  kiv::setup::reload_settings_copy(h.state);
  EXPECT_EQ(h.commits->size(), commits);
  // The desktop closing the hidden window afterwards does nothing.
  kiv::setup::onboard_close_requested(h.state);
  EXPECT_EQ(h.endings->size(), 1u);
}

TEST(OnboardSteps, ClosingEarlyIsASkipThatStillRecordsTheBuild) {
  Harness h(first_start());
  kiv::setup::reset_onboarding(h.state);
  kiv::setup::onboard_next(h.state);
  kiv::setup::onboard_close_requested(h.state);
  ASSERT_EQ(*h.endings, std::vector<bool>{true});
  EXPECT_EQ(h.commits->back().onboarded_build, h.host->identity);
  EXPECT_TRUE(h.host->login_writes.empty());
}

TEST(OnboardSteps, TheLoginChoiceIsAppliedOnlyWhenItDiffers) {
  const struct {
    kiv::setup::LoginItemState state;
    bool toggled;
    std::vector<bool> writes;
  } cases[] = {{kiv::setup::LoginItemState::off, false, {true}},
               {kiv::setup::LoginItemState::off, true, {}},
               {kiv::setup::LoginItemState::on, false, {}},
               {kiv::setup::LoginItemState::on, true, {false}}};
  for (const auto& c : cases) {
    Harness h(first_start());
    h.host->login = c.state;
    kiv::setup::reset_onboarding(h.state);
    if (c.toggled) kiv::setup::toggle_login_choice(h.state);
    for (int i = 0; i < 5; ++i) kiv::setup::onboard_next(h.state);
    EXPECT_EQ(h.host->login_writes, c.writes);
    EXPECT_TRUE(h.state.finished);
  }
}

TEST(OnboardSteps, SkippingDictationCancelsTheDownloadAndIsRemembered) {
  Harness h(first_start());
  h.host->status.microphone = "no capture device";
  kiv::setup::reset_onboarding(h.state);
  kiv::setup::onboard_next(h.state);
  kiv::setup::onboard_next(h.state);
  ASSERT_EQ(current_step(h.state), OnboardStep::dictate);
  const kiv::setup::FooterLabels labels = kiv::setup::footer_labels(h.state);
  EXPECT_EQ(labels.primary, "Skip dictation");
  EXPECT_TRUE(labels.skip);
  kiv::setup::onboard_continue(h.state);
  EXPECT_EQ(h.host->cancels, 1);
  EXPECT_TRUE(h.state.dictation_skipped);
  EXPECT_EQ(current_step(h.state), OnboardStep::preferences);
  // Going back and leaving with Continue clears it.
  kiv::setup::onboard_back(h.state);
  h.host->status.microphone = "granted";
  kiv::setup::refresh_permissions(h.state);
  EXPECT_FALSE(kiv::setup::footer_labels(h.state).skip);
  kiv::setup::onboard_continue(h.state);
  EXPECT_FALSE(h.state.dictation_skipped);
}

TEST(OnboardSteps, FooterLabelsFollowTheStepAndMode) {
  Harness h(first_start());
  kiv::setup::reset_onboarding(h.state);
  h.state.mode = OnboardMode::undecided;
  EXPECT_EQ(kiv::setup::footer_labels(h.state),
            (kiv::setup::FooterLabels{"Continue", false, std::nullopt}));
  h.state.mode = OnboardMode::resume;
  h.state.step_index = 0;
  EXPECT_EQ(kiv::setup::footer_labels(h.state),
            (kiv::setup::FooterLabels{"Done", false, std::string("Not now")}));
  // With every permission granted nothing offers to skip.
  h.state.mode = OnboardMode::full;
  for (std::size_t i = 0; i < 4; ++i) {
    h.state.step_index = i;
    EXPECT_FALSE(kiv::setup::footer_labels(h.state).skip) << i;
  }
}

// Made ready while hidden, the window lists no notes; should it reach the
// capture step without a showing, the notes already there are not new.
TEST(OnboardTick, AHiddenOpeningTakesTheVaultOnTheCaptureStep) {
  kiv::testkit::TempFolder folder;
  auto vault = kiv::core::open_vault(folder.path());
  ASSERT_TRUE(vault) << vault.error().message;
  kiv::core::NewNote old_note;
  old_note.body = "Written before";
  ASSERT_TRUE(kiv::core::create_note(*vault, old_note));
  Harness h(first_start(), *vault);
  kiv::setup::reset_onboarding(h.state, kiv::setup::OnboardOpening::hidden);
  EXPECT_FALSE(h.state.known_notes);
  auto now = kiv::setup::Clock::now() + std::chrono::seconds(2);
  kiv::setup::onboard_next(h.state);
  (void)kiv::setup::onboard_tick(h.state, now);
  ASSERT_EQ(current_step(h.state), OnboardStep::capture);
  EXPECT_FALSE(h.state.note_saved);
  ASSERT_TRUE(h.state.known_notes);
  EXPECT_EQ(h.state.known_notes->size(), 1u);
  kiv::core::NewNote note;
  note.body = "The meeting moved";
  ASSERT_TRUE(kiv::core::create_note(*vault, note));
  EXPECT_TRUE(kiv::setup::onboard_tick(h.state, now + std::chrono::seconds(1)));
  EXPECT_TRUE(h.state.note_saved);
  // Showing the window lists the vault again.
  kiv::setup::reset_onboarding(h.state);
  ASSERT_TRUE(h.state.known_notes);
  EXPECT_EQ(h.state.known_notes->size(), 2u);
}

TEST(OnboardTick, ReportsChangesOnlyAndSeesANewNoteOnTheCaptureStep) {
  kiv::testkit::TempFolder folder;
  auto vault = kiv::core::open_vault(folder.path());
  ASSERT_TRUE(vault) << vault.error().message;
  Harness h(first_start(), *vault);
  kiv::setup::reset_onboarding(h.state);
  auto now = kiv::setup::Clock::now() + std::chrono::seconds(2);
  // A note made between the opening and the capture step.
  kiv::core::NewNote note;
  note.body = "The meeting moved";
  ASSERT_TRUE(kiv::core::create_note(*vault, note));
  EXPECT_FALSE(kiv::setup::onboard_tick(h.state, now));
  kiv::setup::onboard_next(h.state);
  // Less than a second after the last check: nothing.
  EXPECT_FALSE(kiv::setup::onboard_tick(h.state, now + std::chrono::milliseconds(500)));
  EXPECT_TRUE(kiv::setup::onboard_tick(h.state, now + std::chrono::seconds(1)));
  EXPECT_TRUE(h.state.note_saved);
  EXPECT_FALSE(kiv::setup::onboard_tick(h.state, now + std::chrono::seconds(2)));
  // A row whose text changes is a change.
  h.host->status.microphone = "no capture device";
  EXPECT_TRUE(kiv::setup::onboard_tick(h.state, now + std::chrono::seconds(3)));
  h.state.finished = true;
  h.host->status.microphone = "granted";
  EXPECT_FALSE(kiv::setup::onboard_tick(h.state, now + std::chrono::seconds(4)));
}

TEST(OnboardScenes, EachSceneShowsItsStep) {
  const struct {
    std::string_view scene;
    OnboardMode mode;
    std::optional<OnboardStep> step;
  } cases[] = {{"welcome", OnboardMode::full, OnboardStep::welcome},
               {"capture", OnboardMode::full, OnboardStep::capture},
               {"dictate", OnboardMode::full, OnboardStep::dictate},
               {"dictate-resumed", OnboardMode::full, OnboardStep::dictate},
               {"preferences", OnboardMode::full, OnboardStep::preferences},
               {"done", OnboardMode::full, OnboardStep::done},
               {"resume", OnboardMode::resume, OnboardStep::resume}};
  std::vector<std::string_view> names;
  for (const auto& c : cases) {
    names.push_back(c.scene);
    Harness h(first_start());
    kiv::setup::reset_onboarding(h.state);
    ASSERT_TRUE(kiv::setup::apply_onboard_scene(h.state, c.scene));
    EXPECT_EQ(h.state.mode, c.mode) << c.scene;
    EXPECT_EQ(current_step(h.state), c.step) << c.scene;
  }
  const auto listed = kiv::setup::onboard_scene_names();
  EXPECT_EQ(std::vector<std::string_view>(listed.begin(), listed.end()), names);
  Harness h(first_start());
  EXPECT_FALSE(kiv::setup::apply_onboard_scene(h.state, "Welcome"));
}

TEST(OnboardTasks, AConflictingRecorderMovesDictationOffFnOnceOnAFirstRun) {
  kiv::core::Settings settings;
  settings.fn_dictate = true;
  settings.fn_conflict_dismissed = {"/usr/bin/known"};
  Harness h(settings);
  h.host->recording = {{"/usr/bin/known", "Known"}};
  kiv::setup::reset_onboarding(h.state);
  h.drain();
  EXPECT_TRUE(h.state.settings.fn_dictate) << "a dismissed program switches nothing";
  EXPECT_EQ(h.state.conflict_apps.size(), 1u);

  kiv::setup::set_conflict_apps(h.state, {{"/usr/bin/known", "Known"}, {"/opt/new", "New"}});
  EXPECT_FALSE(h.state.settings.fn_dictate);
  ASSERT_TRUE(h.state.previous_dictate_chords);
  EXPECT_FALSE(h.state.settings.dictate_capture.empty());
  const auto chords = h.state.settings.dictate_capture;
  // With chords already saved, a later report switches nothing.
  h.state.settings.fn_dictate = true;
  kiv::setup::set_conflict_apps(h.state, {{"/opt/new", "New"}});
  EXPECT_TRUE(h.state.settings.fn_dictate);

  // Keep: fn off, the saved list back, both programs remembered once.
  kiv::setup::set_conflict_apps(h.state, {{"/usr/bin/known", "Known"}, {"/opt/new", "New"}});
  kiv::setup::keep_dictate_key(h.state);
  EXPECT_TRUE(h.state.conflict_dismissed);
  EXPECT_FALSE(h.state.previous_dictate_chords);
  EXPECT_FALSE(h.state.settings.fn_dictate);
  EXPECT_EQ(h.state.settings.fn_conflict_dismissed,
            (std::vector<std::string>{"/usr/bin/known", "/opt/new"}));
  EXPECT_EQ(h.commits->back().fn_conflict_dismissed, h.state.settings.fn_conflict_dismissed);
}

TEST(OnboardTasks, DownloadStatusesArriveInOrderAndTheFinalOneStays) {
  using kiv::setup::DownloadPhase;
  using kiv::setup::ModelDownloadStatus;
  Harness h(first_start());
  h.host->download_steps = {{"", 0, 100, DownloadPhase::downloading},
                            {"", 50, 100, DownloadPhase::downloading},
                            {"", 100, 100, DownloadPhase::ready}};
  kiv::setup::start_download_model_task(h.state);
  ASSERT_EQ(h.posted->size(), 4u);
  h.posted->front()(h.state);
  EXPECT_EQ(h.state.model_download.done, 0u);
  h.drain();
  EXPECT_EQ(h.state.model_download, (ModelDownloadStatus{"", 100, 100, DownloadPhase::ready}));
}

TEST(OnboardTasks, AGrantedScreenRequestIsStoredOnce) {
  Harness h(first_start());
  kiv::setup::finish_permission_request(h.state, true, kiv::core::PermissionKind::screen);
  EXPECT_TRUE(h.state.settings.screen_asked);
  EXPECT_EQ(h.commits->size(), 1u);
  kiv::setup::finish_permission_request(h.state, true, kiv::core::PermissionKind::screen);
  kiv::setup::finish_permission_request(h.state, false, kiv::core::PermissionKind::microphone);
  EXPECT_EQ(h.commits->size(), 1u);
  EXPECT_FALSE(h.state.permissions.empty());
}

}  // namespace
