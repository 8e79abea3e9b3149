#pragma once
// What the general page's setup and update rows do and show, apart from
// drawing: the replay of the setup, the update button's action and how the
// updater's state reads in the row.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kiv-account/update_state.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::settings_window {

// The update button's action; the application runs it.
enum class UpdateButtonAction : std::uint8_t { check = 0, download = 1, install = 2, retry = 3 };

struct UpdateButton {
  std::string_view label_key;
  bool primary = false;
  UpdateButtonAction action = UpdateButtonAction::check;
};

// The updates row for one updater state.
struct UpdateRowLook {
  std::string hint;  // translated status text
  std::optional<UpdateButton> button;
  bool checking = false;
  // 0–100 while downloading.
  std::optional<int> percent;
};

UpdateRowLook update_row_look(const account::UpdateState& update, i18n::UiLanguage language);

// floor(done / total × 100), at most 100; 0 without a positive total.
int download_percent(std::uint64_t done, std::uint64_t total);

// Asks the application to show the setup again; the settings stay as they are.
void replay_setup_press(SettingsWindowState& state);
// Runs the action through the host off the UI thread, then shows the status
// it left; the application also posts the updater's states as they change
// (`post_update_state`).
void update_action_press(SettingsWindowState& state, UpdateButtonAction action);

// A check, a download or a verification is running.
bool update_under_way(const account::UpdateState& update);

inline constexpr auto kUpdatePollInterval = std::chrono::milliseconds(250);
// While an update is under way, reads the host's status again and wakes the
// tick 250 ms later; true when the answer differs from the one shown.
bool poll_update_tick(SettingsWindowState& state, oskel::WindowRequests& requests);

}  // namespace kiv::settings_window
