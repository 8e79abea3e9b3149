// The main window hears the desktop: leaving it writes a pending note edit
// to the vault at once, coming back refreshes the banners, a note link
// handed to the program opens its note and a text handed to it becomes one.

#include "kiv-app/main_window_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kiv-app/incoming_content.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/window_specs.h"
#include "kiv-core/vault_updates.h"
#include "kiv-i18n/translate.h"
#include "kiv-i18n/ui_language.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/window_focus.h"
#include "oskel/edit_splice.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

using MainFrames = oskel::RuntimeFrames<AppState>;

class MainWindowHooks : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::WindowFrames> frames;

  std::string add_note(std::string body) {
    core::NewNote note;
    note.body = std::move(body);
    auto made = core::create_note(vault, note);
    EXPECT_TRUE(made);
    return made ? made->note.id : "";
  }

  // The main window as the program builds it, with services so that the
  // banner refresh runs.
  AppState& open_window() {
    auto environment = std::make_shared<std::optional<AppStateEnvironment>>(AppStateEnvironment{});
    (*environment)->vault = vault;
    (*environment)->app = app;
    (*environment)->services.emplace();
    oskel::WindowSlot slot = main_window_slot(core::Settings{}, environment);
    frames = slot.spec.make_frames();
    return dynamic_cast<MainFrames&>(*frames).state();
  }

  std::string on_disk(const std::string& id) { return core::find_note(vault, id)->body; }
};

TEST_F(MainWindowHooks, LeavingTheWindowWritesAPendingEditAtOnce) {
  const std::string id = add_note("Buy milk");
  AppState& state = open_window();
  select_note(state, id);
  oskel::WindowRequests requests;
  const auto end = state.note_editor.text.size();
  oskel::edit_set_selection(state.note_editor, end, end);
  oskel::edit_replace_selection(state.note_editor, " and eggs");
  note_editor_changed(state, requests);
  ASSERT_EQ(on_disk(id), "Buy milk");  // the timed save has not run

  oskel::window_focus_changed(*frames->runtime_core(), false);
  EXPECT_EQ(on_disk(id), "Buy milk and eggs");
  EXPECT_FALSE(state.dirty_since);
}

TEST_F(MainWindowHooks, ComingBackRefreshesTheBanners) {
  AppState& state = open_window();
  // What an earlier refresh left; this desktop grants everything it asks.
  state.permission_banner = "1 permission missing";
  oskel::window_focus_changed(*frames->runtime_core(), true);
  // The refresh runs on a worker and posts its result to the window.
  for (int i = 0; i < 6000 && !app->has_pending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  oskel::WindowRequests requests;
  for (auto& closure : app->take_closures()) closure(*frames, requests);
  EXPECT_FALSE(state.permission_banner);
}

TEST_F(MainWindowHooks, ANoteLinkOpensItsNote) {
  const std::string id = add_note("Plan the trip");
  AppState& state = open_window();
  main_open_url(state, "kiv://open/" + id);
  EXPECT_EQ(state.selected_id, id);
  main_open_url(state, "https://example.com/");
  EXPECT_EQ(state.selected_id, id);  // not a note link: nothing changes
}

TEST_F(MainWindowHooks, TextHandedToTheProgramBecomesANote) {
  AppState& state = open_window();
  // Content that came before the window was ready waits for it.
  shell::router_deliver(shell::IncomingText{"Call the plumber"});
  route_incoming_content(app);
  oskel::WindowRequests requests;
  for (auto& closure : app->take_closures()) closure(*frames, requests);
  shell::router_unregister_content();
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes.front()->body, "Call the plumber");
  // The note is listed at once and written on a worker: wait for the write.
  finish_note_writes(state);
  auto saved = core::find_note(vault, state.notes.front()->note.id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->body, "Call the plumber");
}

TEST_F(MainWindowHooks, TheSelectionMenuCopiesInTheWindowsLanguage) {
  AppState& state = open_window();
  state.language = i18n::resolve_ui_language("ko");
  oskel::WindowRuntimeCore& core = *frames->runtime_core();
  oskel::WindowRequests requests;
  oskel::run_commit(core, core.frame.view, requests);
  EXPECT_EQ(core.selection.copy_label, i18n::i18n_translate(state.language, "action.copy"));
  EXPECT_NE(core.selection.copy_label, "Copy");
}

}  // namespace
}  // namespace kiv::app
