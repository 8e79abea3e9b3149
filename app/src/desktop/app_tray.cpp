/*
 * Connects the tray icon to the app in both directions. Going out, refresh_tray turns settings,
 * notes and recent dictations into a model for the icon. Coming back, a chosen item's id is posted
 * to the UI thread, where on_tray_message runs it against a set of handlers and then refreshes the
 * tray, because the command may have changed what the menu shows. Both directions do nothing while
 * the state has no services.
 */
#include "kiv-app/app_tray.h"

#include <iostream>

#include "kiv-app/app_actions.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_copy.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/press_handlers.h"
#include "kiv-app/quit.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-shell/tray_commands.h"

namespace kiv::app {

namespace {

void show_main(AppState& state) {
  if (state.app) state.app->activate();
}

// The handlers hold references to both arguments, so the set must not outlive them.
// on_tray_message builds a new one for each message and doesn't store it.
shell::TrayCommandHandlers tray_handlers(AppState& state, oskel::WindowRequests& requests) {
  shell::TrayCommandHandlers handlers;
  handlers.show_main = [&state] { show_main(state); };
  // As the palette opens a note: in its own list, with the search emptied.
  handlers.open_note = [&state, &requests](const std::string& id) {
    show_main(state);
    // The palette takes the note as a prefixed command: id "a1" becomes "kiv:a1".
    run_palette_command(state, "kiv:" + id, requests);
  };
  // The note is opened first, so what is copied is what its copy button gives.
  handlers.copy_note = [&state, &requests](const std::string& id) {
    // The copy takes no id and works on the selection, so the note must be selected first. The
    // save comes between, so text still in the editor is written before the copy.
    select_note(state, id);
    save_edited_note(state);
    copy_selected_note(state, "text", requests);
  };
  handlers.copy_dictation = [&state, &requests](const std::string& text) {
    copy_text_with_toast(state, text, requests);
  };
  // As the list's own buttons do: with the toast that offers the undo.
  handlers.mark_done = [&state, &requests](const std::string& id) {
    // The flag is passed as true, not toggled, so a repeated choice from an old menu doesn't ask
    // for it to be cleared.
    set_note_flag(state, {id}, NoteFlag::done, true, requests);
  };
  handlers.archive_note = [&state, &requests](const std::string& id) {
    set_note_flag(state, {id}, NoteFlag::archived, true, requests);
  };
  handlers.new_note = [&state] { focus_composer(state); };
  handlers.launch_toggle = [&state](int kind) {
    // The cast is unchecked, so kind must already be the number of a LaunchKind.
    run_launch_command(
        state, {static_cast<LaunchKind>(kind), static_cast<std::uint8_t>(LaunchPhase::toggle)});
  };
  handlers.toggle_draw = [&state] {
    run_launch_command(state, {LaunchKind::draw, static_cast<std::uint8_t>(LaunchPhase::toggle)});
  };
  handlers.annotate = [&state] {
    run_launch_command(state,
                       {LaunchKind::annotate, static_cast<std::uint8_t>(LaunchPhase::toggle)});
  };
  handlers.open_vault = [&state] { open_link(state, state.vault.root.string()); };
  handlers.open_settings = [&state] { open_settings(state); };
  handlers.quit = [&state, &requests] { quit_app(state, requests); };
  return handlers;
}

}  // namespace

void post_tray_item(const std::shared_ptr<oskel::WindowAppHandle>& app, std::string id) {
  // The id is moved into the closure because the closure outlives this call. State arrives as an
  // argument when it runs, so none is captured here.
  post_to_main(app, [id = std::move(id)](AppState& main, oskel::WindowRequests& requests) {
    on_tray_message(main, id, requests);
  });
}

void refresh_tray(AppState& state) {
  if (!state.services) return;
  shell::AppTray& tray = state.services->tray;
  const core::TrayState input =
      shell::tray_model_input(state.settings, state.notes, state.recent_dictations, state.language,
                              static_cast<std::uint8_t>(state.tray_state));
  // A new icon's menu choices reach the UI thread through the route
  // registry under the prefix its creation takes.
  const shell::TrayPost post = [app = state.app](std::string id) {
    // The callback owns a copy of the shared handle and no reference to state, so it can be called
    // after refresh_tray has returned.
    post_tray_item(app, std::move(id));
  };
  shell::tray_refresh(tray, input, state.settings.tray_icon, post, std::cerr);
}

void on_tray_message(AppState& state, std::string_view text, oskel::WindowRequests& requests) {
  if (!state.services) return;
  shell::run_tray_command(state.services->tray, text, tray_handlers(state, requests));
  // After a quit request the tray is left as it is instead of being filled again during shutdown.
  if (requests.dismissal != oskel::WindowDismissal::quit) refresh_tray(state);
}

}  // namespace kiv::app
