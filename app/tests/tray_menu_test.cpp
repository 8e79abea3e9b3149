// The tray menu's choices carried out on the main window's state, as the
// tray's thread hands them over: the menu is the one built from the notes,
// each choice is its generation and position, and what a choice changes is
// read back from the vault.

#include <gtest/gtest.h>

#include "kiv-app/app_tray.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-core/vault_updates.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

class TrayMenu : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  // No tray host: the menu is still built, the icon is not.
  testkit::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kiv-tray-test"};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  AppState state_with(const std::vector<std::string>& bodies) {
    for (const std::string& body : bodies) {
      core::NewNote note;
      note.body = body;
      EXPECT_TRUE(core::create_note(vault, note));
    }
    AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    environment.services.emplace();
    AppState state = make_app_state(std::move(environment));
    refresh_tray(state);
    return state;
  }
  static std::string id_of(const AppState& state, std::string_view body) {
    for (const auto& note : state.notes)
      if (note->body == body) return note->note.id;
    return "<missing>";
  }
  // The menu's id of the item that runs `kind` on the note `id`.
  static std::string choice(const AppState& state, core::TrayCommandKind kind,
                            const std::string& id) {
    const shell::AppTray& tray = state.services->tray;
    for (std::size_t i = 0; i < tray.actions.size(); ++i)
      if (tray.actions[i].kind == kind && tray.actions[i].text == id)
        return std::to_string(tray.generation) + "." + std::to_string(i);
    return "<no item>";
  }
  core::NoteRecord on_disk(const std::string& id) { return *core::find_note(vault, id); }
};

// Done and Archive from the tray act as the list's buttons do: the toast
// offers the undo, and undoing puts the note back.
TEST_F(TrayMenu, DoneAndArchiveShowTheirToastAndCanBeUndone) {
  AppState state = state_with({"Buy milk", "Call mum"});
  struct Case {
    std::string body;
    core::TrayCommandKind kind;
    bool core::Note::*flag;
  };
  for (const Case& c :
       {Case{"Buy milk", core::TrayCommandKind::mark_done, &core::Note::done},
        Case{"Call mum", core::TrayCommandKind::archive_note, &core::Note::archived}}) {
    const std::string id = id_of(state, c.body);
    state.toast.reset();
    state.undo.reset();
    on_tray_message(state, choice(state, c.kind, id), requests);
    finish_note_writes(state);
    EXPECT_TRUE(on_disk(id).note.*c.flag) << c.body;
    ASSERT_TRUE(state.toast && state.undo) << c.body;
    EXPECT_NE(state.toast->text.find(state.undo->label), std::string::npos) << state.toast->text;
    undo_last(state, requests);
    finish_note_writes(state);
    EXPECT_FALSE(on_disk(id).note.*c.flag) << c.body;
  }
}

// A recent note opened from the tray while the archive shows: the list goes
// back to the inbox with the search emptied, and the note is open.
TEST_F(TrayMenu, ARecentNoteOpensInTheInboxFromTheArchiveView) {
  AppState state = state_with({"Call the plumber"});
  const std::string id = id_of(state, "Call the plumber");
  state.show_archive = true;
  state.search_field.text = "zzz";
  on_tray_message(state, choice(state, core::TrayCommandKind::open_note, id), requests);
  EXPECT_FALSE(state.show_archive);
  EXPECT_TRUE(state.search_field.text.empty());
  EXPECT_EQ(state.selected_id, id);
  // A choice from the menu before this one's refresh does nothing.
  state.show_archive = true;
  const std::string stale = choice(state, core::TrayCommandKind::open_note, id);
  refresh_tray(state);
  on_tray_message(state, stale, requests);
  EXPECT_TRUE(state.show_archive);
  finish_note_writes(state);
}

}  // namespace
}  // namespace kiv::app
