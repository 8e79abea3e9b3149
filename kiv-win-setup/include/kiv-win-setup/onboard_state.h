#pragma once
// The onboarding window's state: which step shows, what the user chose and
// what the background tasks reported. Only the UI thread touches it; tasks
// post closures that run there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kiv-core/onboarding.h"
#include "kiv-core/settings.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/app_model.h"
#include "kiv-win-setup/setup_host.h"
#include "oskel/edit_model.h"

namespace kiv::setup {

using Clock = std::chrono::steady_clock;

enum class OnboardMode : std::uint8_t { full, resume, undecided };
enum class LoginChoice : std::uint8_t { off, on, not_chosen };

// What the onboarding asks of the rest of the program.
struct SetupSink {
  // The edited settings, to be saved and published.
  std::function<void(core::Settings)> commit;
  // Opens the settings window at a section ("dictate").
  std::function<void(std::string)> open_settings_at;
  // Hide the onboarding, show the main window, record the ending.
  std::function<void(bool skipped)> ended;
  std::function<void()> quit;
};

struct OnboardState;
// Runs a closure on the UI thread with the state, before the next frame.
using OnboardPost = std::function<void(std::function<void(OnboardState&)>)>;

struct OnboardState {
  core::Settings settings;
  ui::SharedAppModel shared_model;
  SetupSink host_sink;
  std::shared_ptr<SetupHost> host;
  OnboardPost post;
  // Hides the window (it keeps its state until the next showing).
  std::function<void()> hide;

  OnboardMode mode = OnboardMode::undecided;
  std::size_t step_index = 0;
  std::optional<core::OnboardStep> synced_step;
  std::optional<std::string> pending_step;
  std::string saved_step;
  std::vector<core::PermissionRow> permissions;
  std::optional<Clock::time_point> permissions_checked_at;
  // The vault's notes at the last showing; none before the first, when
  // the capture step takes them itself.
  std::optional<std::set<std::string>> known_notes;
  bool note_saved = false;
  bool capture_skipped = false;
  bool dictation_skipped = false;
  bool screen_missing_on_entry = false;
  bool input_missing_on_entry = false;
  bool first_run = false;
  LoginChoice login_choice = LoginChoice::not_chosen;
  LoginItemState login_state = LoginItemState::off;
  bool finished = false;

  // Why the desktop showed no folder chooser for the notes folder; the
  // welcome page then takes a typed path in `vault_path_entry`.
  std::optional<std::string> folder_chooser_error;
  oskel::EditModel vault_path_entry;

  // The dictation step and the background tasks.
  oskel::EditModel try_text;
  std::optional<std::uint8_t> fn_usage;
  std::optional<EngineProbe> engine;
  ModelDownloadStatus model_download;
  std::vector<ConflictApp> conflict_apps;
  std::optional<keys::ChordList> previous_dictate_chords;
  bool conflict_dismissed = false;
  bool model_download_started = false;
};

// The five steps of a full onboarding, in order.
std::span<const core::OnboardStep> full_steps();
// The step showing: none while undecided or out of range.
std::optional<core::OnboardStep> current_step(const OnboardState& state);
i18n::UiLanguage interface_language(const OnboardState& state);
std::string onboard_text(const OnboardState& state, std::string_view key,
                         std::initializer_list<i18n::Arg> args = {});
// Text weight: 500 when the "weight" setting is "medium".
float onboard_weight(const OnboardState& state);

}  // namespace kiv::setup
