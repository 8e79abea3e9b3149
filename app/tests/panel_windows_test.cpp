// The quick-note panel and the file window as the application drives them:
// through their window handles, over a real vault folder.

#include "kiv-app/panel_windows.h"

#include <gtest/gtest.h>

#include <thread>

#include "kiv-app/capture_commands.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-win-panels/file_window.h"
#include "kiv-win-panels/note_panel.h"
#include "kiv-win-panels/voice_panel_state.h"
#include "oskel-app/runtime_frames.h"
#include "oskel/edit_model.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

// A window built from its slot, whose posted work the test runs.
template <class State>
struct TestWindow {
  oskel::WindowSlot slot;
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();

  WindowLink link() const { return {slot.spec.app, slot.handle}; }
  State& state() { return dynamic_cast<oskel::RuntimeFrames<State>&>(*frames).state(); }
  void run_posted() {
    for (auto& closure : slot.spec.app->take_closures()) {
      oskel::WindowRequests requests;
      closure(*frames, requests);
    }
  }
};

class PanelWindowsTest : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  TestWindow<panels::NotePanelState> note{note_panel_slot(HostSender{})};
  TestWindow<panels::FileWindowState> file{file_window_slot(HostSender{})};
  TestWindow<panels::ReminderPanelState> reminder{reminder_panel_slot(HostSender{})};
  oskel::WindowRequests requests;

  AppState app_state() {
    AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    environment.services.emplace();
    environment.services->note_panel = note.link();
    environment.services->file_window = file.link();
    environment.services->reminder_panel = reminder.link();
    return make_app_state(std::move(environment));
  }
  static core::NewNote quick_note(std::string body) {
    core::NewNote made;
    made.body = std::move(body);
    made.source = "note";
    return made;
  }
};

TEST_F(PanelWindowsTest, AQuickNoteClosesThePanelOnlyOnceItIsInTheVault) {
  AppState state = app_state();
  open_note_panel(note.link(), std::nullopt);
  note.run_posted();
  ASSERT_TRUE(note.state().open);
  note.state().editor = oskel::edit_model_from_str("Buy milk");
  panels::note_panel_submit(note.state());

  add_note(state, quick_note("Buy milk"), requests);
  ASSERT_EQ(state.notes.size(), 1u);  // listed at once
  note.run_posted();
  EXPECT_TRUE(note.state().saving);  // the panel waits for the write's answer
  finish_note_writes(state);
  note.run_posted();
  EXPECT_FALSE(note.state().open);
  auto listed = core::vault_list_notes(vault);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]->body, "Buy milk");
  EXPECT_EQ((*listed)[0]->note.source, "note");
}

TEST_F(PanelWindowsTest, AFailedVaultWriteKeepsTheQuickNotesTextAndSaysSo) {
  AppState state = app_state();
  open_note_panel(note.link(), std::nullopt);
  note.run_posted();
  note.state().editor = oskel::edit_model_from_str("Call the bank");
  panels::note_panel_submit(note.state());
  // The vault's folder became a file: nothing can be written there.
  fs::remove_all(vault.root);
  testkit::write_file(vault.root, "not a folder");

  add_note(state, quick_note("Call the bank"), requests);
  finish_note_writes(state);
  note.run_posted();
  EXPECT_TRUE(note.state().open);
  EXPECT_TRUE(note.state().failed);
  EXPECT_EQ(note.state().editor.text, "Call the bank");
  EXPECT_TRUE(state.notes.empty());  // the list put back
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "That did not work. Nothing changed.");
}

TEST_F(PanelWindowsTest, AFileOutsideTheVaultOpensInTheFileWindowByItsRealPath) {
  AppState state = app_state();
  const fs::path real = folder.write("elsewhere/plan.md", "# Plan");
  fs::create_directory_symlink(real.parent_path(), folder.path() / "link");
  open_note_file(state, folder.path() / "link" / "plan.md");
  file.run_posted();
  EXPECT_EQ(file.state().target, panels::FileTarget::of_path(fs::canonical(real)));
  EXPECT_EQ(file.state().editor.text, "# Plan");
  // A missing file opens nothing.
  open_note_file(state, folder.path() / "missing.md");
  EXPECT_TRUE(file.slot.spec.app->take_closures().empty());
}

// Whether the window's last commit built a node with `key` (nodes past the
// live ones are leaving).
bool shows(oskel::WindowFrames& frames, std::string_view key) {
  const oskel::WindowRuntimeCore& core = *frames.runtime_core();
  for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
    if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return true;
  return false;
}

TEST_F(PanelWindowsTest, TheLinkBubbleShowsOnlyForACaretInALink) {
  AppState state = app_state();
  const fs::path plain =
      folder.write("elsewhere/links.md", "See [the site](https://me@Example.com:8080/a?b) now");
  open_note_file(state, plain);
  file.run_posted();
  file.frames->window_resized(1.0f, 900.0f, 600.0f);
  // The state changes here, not through a handler: each frame builds anew.
  const auto frame = [&] {
    file.frames->runtime_core()->tree.dirty = 1;
    file.frames->set_frame_instant(std::chrono::steady_clock::now());
    file.frames->frame_tick(0, 1.0 / 60.0);
  };
  panels::FileWindowState& s = file.state();
  s.editor.focused = true;
  oskel::edit_set_selection(s.editor, 6, 6);  // inside "the site"
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_TRUE(shows(*file.frames, "link-bubble"));
  // A selection or a caret outside the link: no bubble.
  oskel::edit_set_selection(s.editor, 5, 9);
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_FALSE(shows(*file.frames, "link-bubble"));
  oskel::edit_set_selection(s.editor, 1, 1);
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_FALSE(shows(*file.frames, "link-bubble"));
}

TEST_F(PanelWindowsTest, ADueReminderIsShownOnceAndMarkedInItsFile) {
  core::NewNote due = quick_note("Call the bank\nabout the card");
  due.due = "2020-01-01T09:00:00.000Z";
  core::NewNote later = quick_note("Renew the passport");
  later.due = "2999-01-01T09:00:00.000Z";
  ASSERT_TRUE(core::create_note(vault, due));
  ASSERT_TRUE(core::create_note(vault, later));
  AppState state = app_state();

  reminder_tick(state);
  reminder.run_posted();
  EXPECT_TRUE(reminder.state().queue.empty());  // shown once its mark is written
  finish_note_writes(state);
  reminder.run_posted();
  ASSERT_EQ(reminder.state().queue.size(), 1u);
  EXPECT_EQ(reminder.state().queue[0].title, "Call the bank");
  auto listed = core::vault_list_notes(vault);
  ASSERT_TRUE(listed);
  for (const auto& note : *listed)
    EXPECT_EQ(note->note.reminded, note->body.starts_with("Call") ? note->note.due : "");

  // The next check finds it shown already.
  reminder_tick(state);
  finish_note_writes(state);
  reminder.run_posted();
  EXPECT_EQ(reminder.state().queue.size(), 1u);
}

TEST_F(PanelWindowsTest, AReminderWhoseMarkCannotBeWrittenIsNotShownAndSaysSo) {
  core::NewNote due = quick_note("Call the bank");
  due.due = "2020-01-01T09:00:00.000Z";
  ASSERT_TRUE(core::create_note(vault, due));
  AppState state = app_state();
  ASSERT_EQ(state.notes.size(), 1u);
  fs::remove_all(vault.root);
  testkit::write_file(vault.root, "not a folder");

  reminder_tick(state);
  EXPECT_EQ(state.notes[0]->note.reminded, due.due);  // shown as marked at once
  finish_note_writes(state);
  reminder.run_posted();
  EXPECT_TRUE(reminder.state().queue.empty());
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "That did not work. Nothing changed.");
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->note.reminded, "");  // put back: the next check tries again
}

TEST_F(PanelWindowsTest, NoReminderBreaksIntoAVoiceTake) {
  core::NewNote due = quick_note("Call the bank");
  due.due = "2020-01-01T09:00:00.000Z";
  ASSERT_TRUE(core::create_note(vault, due));
  AppState state = app_state();
  auto flags = std::make_shared<panels::VoiceSharedFlags>();
  state.services->voice_panel = std::make_shared<VoicePanelLink>(VoicePanelLink{nullptr, flags});
  const auto reminded = [&] {
    auto listed = core::vault_list_notes(vault);
    return listed && !listed->empty() && !(*listed)[0]->note.reminded.empty();
  };

  flags->active = 1;
  reminder_tick(state);
  reminder.run_posted();
  EXPECT_TRUE(reminder.state().queue.empty());
  EXPECT_FALSE(reminded());

  // The take over, the next check shows it.
  flags->active = 0;
  reminder_tick(state);
  finish_note_writes(state);
  reminder.run_posted();
  EXPECT_EQ(reminder.state().queue.size(), 1u);
  EXPECT_TRUE(reminded());
}

// The ticker posts the check at once; dropping it ends its thread (the
// timer's own tests show it never waits out the interval).
TEST_F(PanelWindowsTest, TheReminderTickerPostsTheCheckAtOnce) {
  auto app = std::make_shared<oskel::WindowAppHandle>();
  auto timer = start_reminder_ticker(app);
  ASSERT_TRUE(timer);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!app->has_pending() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(app->has_pending());
  timer.reset();
  EXPECT_FALSE(start_reminder_ticker(nullptr));
}

// The notch says what a capture did unless the notices are off or a take
// fills the voice panel; its content shows with the window's first frame.
TEST_F(PanelWindowsTest, NoticesWaitForNoTakeAndShowWithTheFirstFrame) {
  AppState state = app_state();
  auto flags = std::make_shared<panels::VoiceSharedFlags>();
  state.services->voice_panel = std::make_shared<VoicePanelLink>(VoicePanelLink{nullptr, flags});
  auto& core =
      dynamic_cast<oskel::RuntimeFrames<panels::ReminderPanelState>&>(*reminder.frames).core();
  const auto notice_after = [&](auto act) {
    reminder.state().notice.reset();
    act();
    reminder.run_posted();
    return reminder.state().notice;
  };
  const auto add = [&] { add_note(state, quick_note("Call the bank\nabout the card"), requests); };
  const auto nothing = [&] { on_capture_finished(state, os::NothingSelected{}, requests); };

  state.settings.notify = false;
  EXPECT_FALSE(notice_after(add));
  state.settings.notify = true;
  flags->active = 1;
  EXPECT_FALSE(notice_after(add));
  EXPECT_FALSE(notice_after(nothing));
  flags->active = 0;
  EXPECT_EQ(notice_after(add), "Call the bank");
  EXPECT_EQ(notice_after(nothing), "Select some text first, then try again.");

  EXPECT_FALSE(reminder.state().shown);
  EXPECT_TRUE(core.frame.tick(core, requests, 0));
  EXPECT_TRUE(reminder.state().shown);
  EXPECT_FALSE(core.frame.tick(core, requests, 0));
}

}  // namespace
}  // namespace kiv::app
