/*
 * Gives choice texts to run_tray_command and records which handlers run. A text is either
 * "activate" or a generation, a dot and an index into the tray's current actions, so it only means
 * something together with the AppTray it was made for. The start-at-login command works on an
 * entry below a temporary config folder and ends with a refresh, which supplies the next command.
 */
#include "kiv-shell/tray_commands.h"

#include <gtest/gtest.h>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

using core::TrayCommandKind;

TEST(TrayCommands, EachKindReachesItsAction) {
  AppTray tray;
  tray.generation = 2;
  tray.actions = {{.kind = TrayCommandKind::archive_note, .text = "n1"},
                  {.kind = TrayCommandKind::voice_note},
                  {.kind = TrayCommandKind::copy_dictation, .text = "said"},
                  {.kind = TrayCommandKind::quit}};
  std::vector<std::string> ran;
  // Handlers not named here stay empty, so a test may only run commands whose handlers it has set.
  TrayCommandHandlers handlers{
      .show_main = [&] { ran.push_back("show"); },
      .archive_note = [&](const std::string& id) { ran.push_back("archive " + id); },
      .launch_toggle = [&](int kind) { ran.push_back("launch " + std::to_string(kind)); },
      .copy_dictation = [&](const std::string& text) { ran.push_back("copy " + text); },
      .quit = [&] { ran.push_back("quit"); },
  };
  // "2.0" to "2.3" run the four actions in turn and "activate" shows the main window. "1.3" is
  // from an older generation, "2.4" is one past the end, and the empty text and "2.-1" name no
  // action.
  for (const char* text : {"2.0", "2.1", "2.2", "2.3", "activate", "1.3", "2.4", "", "2.-1"})
    run_tray_command(tray, text, handlers);
  EXPECT_EQ(ran, (std::vector<std::string>{"archive n1", "launch 4", "copy said", "quit", "show"}));
}

TEST(TrayCommands, StartAtLoginTogglesTheEntryAndRefreshes) {
  testkit::TempFolder folder;
  // Keeps the test away from the user's own autostart entry.
  testkit::ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
  AppTray tray;
  int refreshes = 0;
  TrayCommandHandlers handlers{.refresh_tray = [&] {
    // What the refresh shows: the item's new flag is the opposite state.
    const bool on = autostart_enabled(autostart_entry_path()) == AutostartState::on;
    tray.actions = {{.kind = TrayCommandKind::set_autostart, .value = !on}};
    // A new list needs a new generation, which is why each text below is built afresh.
    ++tray.generation;
    ++refreshes;
  }};
  // Fills the list first; before this there is no action 0 to run.
  handlers.refresh_tray();
  run_tray_command(tray, std::to_string(tray.generation) + ".0", handlers);
  EXPECT_EQ(autostart_enabled(autostart_entry_path()), AutostartState::on);
  // The refresh after the first command left a value of false, so the same item now turns the
  // entry off, which also removes its file.
  run_tray_command(tray, std::to_string(tray.generation) + ".0", handlers);
  EXPECT_EQ(autostart_enabled(autostart_entry_path()), AutostartState::off);
  EXPECT_FALSE(std::filesystem::exists(autostart_entry_path()));
  // One refresh by hand and one after each of the two commands.
  EXPECT_EQ(refreshes, 3);
}

}  // namespace
}  // namespace kiv::shell
