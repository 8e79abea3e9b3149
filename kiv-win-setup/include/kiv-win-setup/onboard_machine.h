#pragma once
// The onboarding's step machine: opening, moving between steps, the footer's
// labels, the per-second tick, keys, closing and finishing, and the state
// actions the pages call. UI thread only.

#include <string>
#include <string_view>

#include "kiv-win-setup/onboard_state.h"
#include "oskel/key_input.h"

namespace kiv::setup {

// Whether the window is being opened or only made ready while hidden.
enum class OnboardOpening { shown, hidden };

// Runs on every opening: a fresh copy of the settings, the stored step of
// an unfinished first onboarding, the permission rows and the mode. A
// hidden window skips listing the vault: every showing resets it again.
void reset_onboarding(OnboardState& state, OnboardOpening opening = OnboardOpening::shown);
void refresh_permissions(OnboardState& state);
// Stores the step reached and runs the step's entry actions once.
void sync_onboard_step(OnboardState& state);
void onboard_next(OnboardState& state);
void onboard_back(OnboardState& state);
void onboard_continue(OnboardState& state);

struct FooterLabels {
  std::string primary;
  bool skip = false;
  std::optional<std::string> secondary;
  bool operator==(const FooterLabels&) const = default;
};
FooterLabels footer_labels(const OnboardState& state);

void finish_onboarding(OnboardState& state, bool skipped);
void onboard_close_requested(OnboardState& state);
// Whether the view must be rebuilt.
bool onboard_tick(OnboardState& state, Clock::time_point now);
// Escape goes back and Enter continues, unless a text field has the keys.
bool onboard_key(OnboardState& state, const oskel::KeyInput& key, bool text_field_focused);

void toggle_login_choice(OnboardState& state);
void toggle_analytics(OnboardState& state);
void set_accent(OnboardState& state, std::string_view accent);
void set_scheme(OnboardState& state, std::string_view scheme);
// Moves dictation off the fn key, remembering its chords for "keep".
void switch_dictate_key(OnboardState& state);
// The conflict card's keep: hides the card, puts saved chords back and
// remembers the conflicting programs.
void keep_dictate_key(OnboardState& state);
void commit_settings(OnboardState& state);
void start_engine_probe(OnboardState& state);

std::set<std::string> vault_note_ids(const ui::SharedAppModel& model);

// Scene names in the order the tooling lists them.
std::span<const std::string_view> onboard_scene_names();
// Puts a state into a named scene; false for an unknown name.
bool apply_onboard_scene(OnboardState& state, std::string_view name);

}  // namespace kiv::setup
