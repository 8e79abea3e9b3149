#pragma once
// What the general page's setup and update rows do and show, apart from
// drawing: the replay of the setup, the update button's action and how the
// updater's state reads in the row.

#include <cstdint>
#include <optional>
#include <string>

#include "kiv-account/update_state.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-win-settings/settings_state.h"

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
// Hands the action to the application, which runs it off the UI thread and
// posts the updater's states back (`post_update_state`); the row keeps
// showing the state it holds until then.
void update_action_press(SettingsWindowState& state, UpdateButtonAction action);

}  // namespace kiv::settings_window
