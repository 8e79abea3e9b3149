#include <gtest/gtest.h>

#include <filesystem>

#include "kiv-app/capture_commands.h"
#include "kiv-app/grants.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/note_links.h"
#include "kiv-core/settings.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

TEST(VoiceAction, EachModeAndPhaseAgainstTheVoiceWindowStatus) {
  using A = VoiceAction;
  using M = VoiceMode;
  struct Case {
    M mode;
    std::uint8_t phase;
    bool active, processing, dictating;
    A want;
  };
  const Case cases[] = {
      // A voice note starts whatever runs; toggling finishes an open one.
      {M::voice_note, 0, true, true, false, A::start},
      {M::voice_note, 3, false, false, false, A::start},
      {M::voice_note, 3, true, true, false, A::finish},
      {M::voice_note, 1, false, false, false, A::nothing},
      {M::voice_note, 2, true, false, false, A::cancel},
      // Dictation restarts a capture past recording, leaves another mode's
      // recording alone and finishes its own.
      {M::dictation, 0, true, true, false, A::restart},
      {M::dictation, 0, true, false, false, A::ignore},
      {M::dictation, 0, true, false, true, A::start},
      {M::dictation, 3, true, false, true, A::finish},
      {M::dictation, 3, true, false, false, A::ignore},
      {M::dictation, 3, false, false, false, A::start},
      // Voice edit takes over a recording of any mode.
      {M::voice_edit, 0, true, false, false, A::start},
      {M::voice_edit, 3, true, true, false, A::restart},
      {M::voice_edit, 3, true, false, false, A::finish},
      // The press's own phases are decided with its take, not here; an
      // unknown phase does nothing.
      {M::dictation, 4, false, false, false, A::ignore},
      {M::dictation, 5, true, false, true, A::ignore},
      {M::voice_edit, 9, false, false, false, A::ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(voice_action(c.mode, c.phase, c.active, c.processing, c.dictating), c.want)
        << int(c.mode) << "/" << int(c.phase) << " " << c.active << c.processing << c.dictating;
}

// A hold chord's press records at once unless a recording runs; its
// confirmation or tap keeps that take, a discard drops only that take.
TEST(ProvisionalStep, WhatEachCommandDoesToTheTakeAPressStarted) {
  using M = VoiceMode;
  using S = ProvisionalStep;
  struct Case {
    const char* name;
    M mode;
    std::uint8_t phase;
    bool active, settled;
    std::optional<M> provisional;
    S want;
  };
  const Case cases[] = {
      {"a press with nothing running records", M::dictation, 4, false, false, {}, S::record},
      {"a press replaces a settled take", M::dictation, 4, true, true, {}, S::record},
      {"a press leaves a running recording to its tap", M::dictation, 4, true, false, {}, S::none},
      {"one press's take at a time", M::voice_note, 4, false, false, M::dictation, S::none},
      {"the hold's confirmation keeps it", M::dictation, 0, true, false, M::dictation, S::keep},
      {"a tap keeps it as the toggled take", M::dictation, 3, true, false, M::dictation, S::keep},
      {"the discard drops it", M::dictation, 5, true, false, M::dictation, S::discard},
      {"a discard of another mode's press is nothing", M::voice_note, 5, true, false, M::dictation,
       S::none},
      {"a discard with no press's take is nothing", M::dictation, 5, true, false, {}, S::none},
      {"another mode's start is decided as ever", M::voice_edit, 0, true, false, M::dictation,
       S::decide},
      {"a tap with no press's take is decided as ever",
       M::dictation,
       3,
       true,
       false,
       {},
       S::decide},
      {"a finish is decided as ever", M::dictation, 1, true, false, M::dictation, S::decide},
      {"a cancel is decided as ever", M::dictation, 2, true, false, M::dictation, S::decide},
  };
  for (const Case& c : cases)
    EXPECT_EQ(provisional_step(c.mode, c.phase, c.active, c.settled, c.provisional), c.want)
        << c.name;
}

TEST(Screenshots, TheFirstAnnotateRequestRecordsThatTheScreenWasAsked) {
  testkit::TempFolder folder;
  const auto path = folder.path() / "settings.json";
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", path.c_str()};
  // No display: the screenshot itself fails quietly.
  testkit::ScopedEnv no_display{"DISPLAY", nullptr};
  testkit::ScopedEnv no_wayland{"WAYLAND_DISPLAY", nullptr};
  AppStateEnvironment environment;
  environment.tooling = true;
  environment.services.emplace();
  AppState state = make_app_state(std::move(environment));

  run_launch_command(state, {os::LaunchKind::annotate, 3});
  EXPECT_TRUE(state.settings.screen_asked);
  EXPECT_TRUE(core::load_settings(path).settings.screen_asked);
  // Later requests do not save again.
  std::filesystem::remove(path);
  run_launch_command(state, {os::LaunchKind::annotate, 3});
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The preview panel's annotate button with no picture shown annotates a
// screenshot instead, as the palette's annotate command does.
TEST(Screenshots, ThePreviewsAnnotateWithNoPictureShownTakesAScreenshot) {
  testkit::TempFolder folder;
  const auto path = folder.path() / "settings.json";
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", path.c_str()};
  testkit::ScopedEnv no_display{"DISPLAY", nullptr};
  testkit::ScopedEnv no_wayland{"WAYLAND_DISPLAY", nullptr};
  AppStateEnvironment environment;
  environment.tooling = true;
  environment.services.emplace();
  AppState state = make_app_state(std::move(environment));
  oskel::WindowRequests requests;

  on_host_message(state, {HostMessageKind::app_action, kAnnotateFromPreviewAction, {}}, requests);
  EXPECT_TRUE(state.settings.screen_asked);
  EXPECT_TRUE(core::load_settings(path).settings.screen_asked);
}

// The key source's reports reach the tray's state: running is live, a
// refused or failed source says so.
TEST(KeySourceReports, EachReportSetsTheTraysState) {
  testkit::TempFolder folder;
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", (folder.path() / "settings.json").c_str()};
  AppStateEnvironment environment;
  environment.tooling = true;
  AppState state = make_app_state(std::move(environment));
  const std::pair<os::KeySourceReport, KeySourceStatus> cases[] = {
      {os::KeySourceReport::denied, KeySourceStatus::denied},
      {os::KeySourceReport::running, KeySourceStatus::live},
      {os::KeySourceReport::could_not_start, KeySourceStatus::failed},
  };
  for (const auto& [report, status] : cases) {
    run_launch_command(state, {os::LaunchKind::key_status, static_cast<std::uint8_t>(report)});
    EXPECT_EQ(state.tray_state, status) << static_cast<int>(report);
  }
}

// A report is published to the other windows through the shared model,
// and an open onboarding or settings window is woken to take it.
TEST(KeySourceReports, AReportReachesTheSharedModelAndWakesTheOtherWindows) {
  testkit::TempFolder folder;
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", (folder.path() / "settings.json").c_str()};
  AppStateEnvironment environment;
  environment.tooling = true;
  environment.services.emplace();
  AppState state = make_app_state(std::move(environment));
  state.services->shared_settings.model = std::make_shared<ui::AppModel>(ui::AppModelFields{});
  state.services->onboarding_window.app = std::make_shared<oskel::WindowAppHandle>();
  state.services->settings_window.app = std::make_shared<oskel::WindowAppHandle>();
  run_launch_command(
      state, {os::LaunchKind::key_status, static_cast<std::uint8_t>(os::KeySourceReport::denied)});
  EXPECT_EQ(state.services->shared_settings.model->lock()->tray_request,
            static_cast<std::uint8_t>(KeySourceStatus::denied));
  EXPECT_TRUE(state.services->onboarding_window.app->take_requests().frame_requested);
  EXPECT_TRUE(state.services->settings_window.app->take_requests().frame_requested);
}

TEST(Grants, BannerByCountAndConflictsOncePerProgram) {
  EXPECT_EQ(permission_banner(0, i18n::kEnglish), std::nullopt);
  EXPECT_EQ(permission_banner(1, i18n::kEnglish), "1 permission missing");
  EXPECT_EQ(permission_banner(3, i18n::kEnglish), "3 permissions missing");
  EXPECT_EQ(conflict_apps({{"/usr/bin/obs", "obs"}, {"/usr/bin/obs", "obs"}, {"/opt/z", "z"}}),
            (std::vector<ConflictApp>{{"/usr/bin/obs", "obs"}, {"/opt/z", "z"}}));
}

}  // namespace
}  // namespace kiv::app
