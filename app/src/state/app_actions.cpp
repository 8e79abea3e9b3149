/*
 * Actions on the app state that other code calls by name. The functions that open settings share
 * one path, which sends the window its update state and then the section to show. Publishing
 * copies settings, language and tray state into the shared model and wakes the windows that read
 * it.
 */
#include "kiv-app/app_actions.h"

#include "kiv-app/app_updates.h"
#include "kiv-app/note_editing.h"
#include "kiv-win-settings/settings_window_slot.h"

namespace kiv::app {

void show_settings_at(AppState& state, std::optional<std::string_view> section) {
  if (!state.services) return;
  const auto& settings = state.services->settings_window.app;
  // Without a window handle the request is dropped, not kept for later.
  if (!settings) return;
  // The window hears of later update states as they happen; this is the one
  // it opens with.
  if (const auto& updates = state.services->updates; updates && updates->updater)
    settings_window::post_update_state(*settings, account::current_update_state(*updates->updater));
  settings_window::show_settings_at(*settings,
                                    section ? std::optional<std::string>(*section) : std::nullopt);
}

void open_key_settings(AppState& state) {
  show_settings_at(state, "key");
}
void open_permissions_settings(AppState& state) {
  show_settings_at(state, "permissions");
}
void open_dictate_settings(AppState& state) {
  show_settings_at(state, "dictate");
}
void open_settings(AppState& state) {
  show_settings_at(state, std::nullopt);
}

oskel::EditModel& main_editor_model(AppState& state) {
  return state.note_editor;
}

void set_editor_mode(AppState& state, EditorMode mode) {
  state.editor_mode = mode;
}

void list_change_reset(AppState& state) {
  // Comes before the resets, while selection and editor focus still belong to the note being left.
  save_before_leaving(state);
  state.section_find.reset();
  state.picker_highlight.reset();
  state.origin_hovered = false;
  state.origin_card_hovered = false;
  state.selected_id.reset();
  state.note_editor.focused = false;
}

void publish_settings(AppState& state) {
  if (!state.services || !state.services->shared_settings.model) return;
  {
    // One lock covers the three writes, so a reader holding it never sees them half done; the
    // inner scope releases it before windows are woken.
    auto locked = state.services->shared_settings.model->lock();
    locked->settings = state.settings;
    locked->language = state.language;
    locked->tray_request = static_cast<std::uint8_t>(state.tray_state);
  }
  // An open onboarding or settings window takes the new record on its next
  // turn.
  for (const WindowLink* window :
       {&state.services->onboarding_window, &state.services->settings_window})
    if (window->app) window->app->request_frame();
}

}  // namespace kiv::app
