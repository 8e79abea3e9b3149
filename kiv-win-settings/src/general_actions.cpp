/*
 * Turns the updater's state into what the update row draws, and carries out the presses behind it.
 * The state held in the window is a copy: a press replaces it through a settings job, and the poll
 * tick replaces it while a check, download or verification runs. Drawing works from that copy
 * alone, so it asks nothing of the host.
 */
#include "kiv-win-settings/general_actions.h"

#include <cmath>
#include <vector>

#include "kiv-account/update_texts.h"
#include "kiv-i18n/translate.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

namespace {

std::string translated(const account::AccountText& message, i18n::UiLanguage language) {
  if (const auto* text = std::get_if<account::AccountText::Text>(&message.value)) {
    // Plain text that has a translation key is swapped for the translated message; other text is
    // shown as it came.
    if (auto key = i18n::message_translation_key(text->text))
      return i18n::i18n_translate(language, *key);
    return text->text;
  }
  const auto& key = std::get<account::AccountText::Key>(message.value);
  std::vector<i18n::Arg> args;
  for (const auto& [name, value] : key.params) args.emplace_back(name, value);
  return i18n::i18n_translate(language, key.key, std::span<const i18n::Arg>(args));
}

// The flag marks the primary look. A state not named here, such as Checking or Downloading, yields
// no button.
std::optional<UpdateButton> button_of(const account::UpdateState& update) {
  using namespace account::state;
  using enum UpdateButtonAction;
  if (std::holds_alternative<Idle>(update) || std::holds_alternative<UpToDate>(update))
    return UpdateButton{"update.check", false, check};
  if (std::holds_alternative<Available>(update))
    return UpdateButton{"update.download", true, download};
  if (std::holds_alternative<Ready>(update)) return UpdateButton{"update.install", true, install};
  if (std::holds_alternative<Failed>(update)) return UpdateButton{"common.retry", false, retry};
  return std::nullopt;
}

}  // namespace

int download_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  // Rounded down so that 100 shows only at the end: 199 of 200 is 99.5 and gives 99. A `done`
  // above `total` is capped at 100.
  const double percent = std::floor(static_cast<double>(done) / static_cast<double>(total) * 100.0);
  return percent >= 100 ? 100 : static_cast<int>(percent);
}

UpdateRowLook update_row_look(const account::UpdateState& update, i18n::UiLanguage language) {
  UpdateRowLook look;
  look.hint = translated(account::status_message(update, "Kiv"), language);
  look.button = button_of(update);
  look.checking = std::holds_alternative<account::state::Checking>(update);
  if (const auto* downloading = std::get_if<account::state::Downloading>(&update))
    look.percent = download_percent(downloading->downloaded, downloading->total);
  return look;
}

void replay_setup_press(SettingsWindowState& state) {
  if (state.host) state.host->replay_setup();
}

void update_action_press(SettingsWindowState& state, UpdateButtonAction action) {
  if (!state.host) return;
  // The action blocks to its end; the row then shows the status it left.
  run_settings_job(state, [host = state.host, kind = static_cast<std::uint8_t>(action)]() {
    // The status has to be read after the action returns, still inside the job; the inner step
    // then only stores it.
    host->run_update_action(kind);
    return SettingsUiStep(
        [update = host->update_status()](SettingsWindowState& s) { s.update_state = update; });
  });
}

bool update_under_way(const account::UpdateState& update) {
  using namespace account::state;
  return std::holds_alternative<Checking>(update) || std::holds_alternative<Downloading>(update) ||
         std::holds_alternative<Verifying>(update);
}

bool poll_update_tick(SettingsWindowState& state, oskel::WindowRequests& requests) {
  if (!state.host || !update_under_way(state.update_state)) return false;
  // Reading the status is a copy under the updater's lock: quick enough
  // for the UI thread.
  account::UpdateState answer = state.host->update_status();
  // Compared before the next line overwrites the old state and moves `answer` away.
  const bool changed = answer != state.update_state;
  state.update_state = std::move(answer);
  // Each tick books the next one, so polling lasts as long as work is under way. If this answer
  // ended the work, the booked tick returns at the top and books no more.
  requests.wake_after.push_back(settings_wake_in(kUpdatePollInterval, SettingsWake::update_poll));
  return changed;
}

}  // namespace kiv::settings_window
