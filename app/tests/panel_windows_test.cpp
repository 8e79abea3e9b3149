// The quick-note panel and the file window as the application drives them:
// through their window handles, over a real vault folder.

#include "kiv-app/panel_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "kiv-app/capture_commands.h"
#include "kiv-app/notch_surface.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/window_list.h"
#include "kiv-win-panels/file_window.h"
#include "kiv-win-panels/note_panel.h"
#include "kiv-win-panels/voice_panel_state.h"
#include "oskel-app/posted_closure.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_model.h"
#include "oskel/edit_splice.h"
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

TEST_F(PanelWindowsTest, AFailedVaultWriteKeepsTheQuickNotesTextAndThePanelSaysSo) {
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
  // The panel's red hint says it; the main window says only that the vault
  // cannot be read now, not that a note of its own failed.
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Can't read the vault: Not a directory");

  // The same failure for a note from anywhere else is the main window's toast.
  core::NewNote spoken = quick_note("Call the bank");
  spoken.source = "voice";
  add_note(state, std::move(spoken), requests);
  finish_note_writes(state);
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

// Only a note directly in the vault's folder opens in the main window; a
// text file beside the notes, or a note in a subfolder, is a file to edit.
TEST_F(PanelWindowsTest, FilesInTheVaultThatAreNotItsNotesOpenInTheFileWindow) {
  AppState state = app_state();
  const core::NoteRecord made = *core::create_note(vault, quick_note("Plan"));
  const fs::path sub = vault.root / "old" / made.file_name;
  fs::create_directory(sub.parent_path());
  fs::copy_file(vault.root / made.file_name, sub);
  for (const fs::path& path : {folder.write("vault/README.md", "# Read me"), sub}) {
    SCOPED_TRACE(path);
    open_note_file(state, path);
    file.run_posted();
    EXPECT_EQ(file.state().target, panels::FileTarget::of_path(fs::canonical(path)));
    EXPECT_FALSE(state.selected_id);
  }
  open_note_file(state, vault.root / made.file_name);
  EXPECT_EQ(state.selected_id, made.note.id);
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

// The texts of the window's last commit.
std::vector<std::string> shown_texts(oskel::WindowFrames& frames) {
  const oskel::WindowRuntimeCore& core = *frames.runtime_core();
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
    if (!core.tree.nodes[i].taken && core.tree.nodes[i].text)
      texts.push_back(core.tree.nodes[i].text->text);
  return texts;
}

TEST_F(PanelWindowsTest, TheFileCardTellsAPlainFileFromANoteAndCountsItsWords) {
  testkit::ScopedEnv home{"HOME", folder.path().c_str()};
  const auto t = [](std::string_view key) { return i18n::i18n_translate(i18n::kEnglish, key); };
  HostSender host;
  host.model = std::make_shared<ui::AppModel>(ui::AppModelFields{{}, vault, 0, 0, 0});
  TestWindow<panels::FileWindowState> window{file_window_slot(host)};
  open_file_window(window.link(), folder.write("elsewhere/one.md", "Hello").string(), 0);
  window.run_posted();
  window.frames->window_resized(1.0f, 900.0f, 600.0f);
  const auto texts = [&] {
    for (int i = 0; i < 3; ++i) {
      window.frames->runtime_core()->tree.dirty = 1;
      window.frames->set_frame_instant(std::chrono::steady_clock::now());
      window.frames->frame_tick(0, 1.0 / 60.0);
    }
    return shown_texts(*window.frames);
  };
  const auto has = [](const std::vector<std::string>& all, const std::string& text) {
    return std::ranges::find(all, text) != all.end();
  };
  std::vector<std::string> shown = texts();
  EXPECT_TRUE(shows(*window.frames, "add-to-kiv"));
  EXPECT_TRUE(has(shown, t("editor.notInVault") + " \u00B7 ~/elsewhere"));
  EXPECT_TRUE(has(shown, t("editor.word")));
  EXPECT_TRUE(has(shown, "~/elsewhere/one.md"));

  // A toast stands in for the path while it lasts.
  panels::FileWindowState& s = window.state();
  s.toast = panels::FileToast{"Copied", panels::FileClock::now() + std::chrono::seconds(5)};
  shown = texts();
  EXPECT_TRUE(has(shown, "Copied"));
  EXPECT_FALSE(has(shown, "~/elsewhere/one.md"));
  s.toast.reset();
  EXPECT_TRUE(has(texts(), "~/elsewhere/one.md"));

  // A note of the vault: no badge and no add button; an empty one has 0 words.
  const core::NoteRecord made = *core::create_note(vault, quick_note(""));
  panels::file_window_open_note(s, made.note.id);
  shown = texts();
  EXPECT_FALSE(shows(*window.frames, "add-to-kiv"));
  EXPECT_FALSE(std::ranges::any_of(
      shown, [&](const std::string& text) { return text.starts_with(t("editor.notInVault")); }));
  EXPECT_TRUE(has(shown, i18n::i18n_translate(i18n::kEnglish, "editor.words", {{"n", 0}})));
}

// Escape in the file window's editor saves what was typed and lets the
// keyboard go, as in the note editor.
TEST_F(PanelWindowsTest, EscapeInTheFileEditorSavesAndGivesUpTheKeyboard) {
  AppState state = app_state();
  const fs::path plain = folder.write("elsewhere/plan.md", "# Plan");
  open_note_file(state, plain);
  file.run_posted();
  file.frames->window_resized(1.0f, 900.0f, 600.0f);
  const auto frame = [&] {
    file.frames->runtime_core()->tree.dirty = 1;
    file.frames->set_frame_instant(std::chrono::steady_clock::now());
    file.frames->frame_tick(0, 1.0 / 60.0);
  };
  panels::FileWindowState& s = file.state();
  s.editor.focused = true;
  for (int i = 0; i < 3; ++i) frame();
  oskel::edit_set_selection(s.editor, 6, 6);
  oskel::edit_replace_selection(s.editor, " today");
  panels::file_window_text_changed(s);
  oskel::WindowRequests escape;
  ASSERT_TRUE(oskel::handle_key_input(*file.frames->runtime_core(),
                                      {oskel::KeyValue::of(oskel::KeyKind::escape), {}}, false,
                                      escape));
  EXPECT_TRUE(escape.blur);
  EXPECT_FALSE(s.editor.focused);
  panels::file_window_finish_save(s);
  EXPECT_EQ(testkit::read_file(plain), "# Plan today");
}

// A Markdown key's edit in the file window is an edit like typing: it waits
// to be saved and asks for the frame at which the save is due. A Tab with
// nothing to indent is still the editor's.
TEST_F(PanelWindowsTest, AMarkdownKeyInTheFileEditorIsSavedOnceTypingPauses) {
  AppState state = app_state();
  const fs::path plain = folder.write("elsewhere/list.md", "- milk");
  open_note_file(state, plain);
  file.run_posted();
  file.frames->window_resized(1.0f, 900.0f, 600.0f);
  panels::FileWindowState& s = file.state();
  s.editor.focused = true;
  for (int i = 0; i < 3; ++i) {
    file.frames->runtime_core()->tree.dirty = 1;
    file.frames->set_frame_instant(std::chrono::steady_clock::now());
    file.frames->frame_tick(0, 1.0 / 60.0);
  }
  const auto press = [&](oskel::KeyModifiers modifiers) {
    oskel::WindowRequests requests;
    EXPECT_TRUE(oskel::handle_key_input(*file.frames->runtime_core(),
                                        {oskel::KeyValue::of(oskel::KeyKind::tab), modifiers},
                                        false, requests));
    return requests;
  };
  const auto save_due = [](const oskel::WindowRequests& requests) {
    return std::ranges::any_of(requests.wake_after, [](const oskel::WakeAfter& wake) {
      return wake.seconds == 0 && wake.nanos == 600'000'000;
    });
  };

  oskel::edit_set_selection(s.editor, 6, 6);
  const oskel::WindowRequests indented = press({});
  EXPECT_EQ(s.editor.text, "    - milk");
  EXPECT_TRUE(s.pending_since);
  EXPECT_TRUE(save_due(indented));
  panels::file_window_save(s);
  EXPECT_EQ(testkit::read_file(plain), "    - milk");

  oskel::KeyModifiers shift;
  shift.shift = 1;
  EXPECT_TRUE(save_due(press(shift)));  // back to "- milk"
  panels::file_window_save(s);
  EXPECT_EQ(testkit::read_file(plain), "- milk");
  oskel::edit_set_selection(s.editor, 0, 0);
  const oskel::WindowRequests nothing = press(shift);
  EXPECT_EQ(s.editor.text, "- milk");
  EXPECT_FALSE(s.pending_since);
  EXPECT_FALSE(save_due(nothing));
}

// What the file editor's keys leave in the text: each Markdown rule acts
// only with its own modifiers, and keys it does not take fall through to the
// field (Enter's line break, Control+X's cut).
TEST_F(PanelWindowsTest, TheFileEditorsKeysActOnlyWithTheirOwnModifiers) {
  AppState state = app_state();
  const fs::path plain = folder.write("elsewhere/keys.md", "word");
  open_note_file(state, plain);
  file.run_posted();
  file.frames->window_resized(1.0f, 900.0f, 600.0f);
  panels::FileWindowState& s = file.state();
  s.editor.focused = true;
  for (int i = 0; i < 3; ++i) {
    file.frames->runtime_core()->tree.dirty = 1;
    file.frames->set_frame_instant(std::chrono::steady_clock::now());
    file.frames->frame_tick(0, 1.0 / 60.0);
  }
  oskel::KeyModifiers none, control, control_shift;
  control.ctrl = control.cmd = 1;
  control_shift = control;
  control_shift.shift = 1;
  const struct {
    const char* name;
    oskel::KeyValue key;
    oskel::KeyModifiers modifiers;
    std::string text;  // after the key, with "word" selected first
  } cases[] = {
      // The indent rule's own: four spaces on a line that is no list item.
      {"tab on a plain line", oskel::KeyValue::of(oskel::KeyKind::tab), none, "    word"},
      {"enter on a plain line", oskel::KeyValue::of(oskel::KeyKind::enter), none, "\n"},
      {"control+b", oskel::KeyValue::command_key('b'), control, "**word**"},
      {"control+shift+b", oskel::KeyValue::command_key('b'), control_shift, "word"},
      {"control+shift+x", oskel::KeyValue::command_key('x'), control_shift, "~~word~~"},
      {"control+x", oskel::KeyValue::command_key('x'), control, ""},
  };
  for (const auto& c : cases) {
    s.editor = oskel::edit_model_from_str("word");
    s.editor.focused = true;
    oskel::edit_set_selection(s.editor, 0, 4);
    oskel::WindowRequests requests;
    oskel::handle_key_input(*file.frames->runtime_core(), {c.key, c.modifiers}, false, requests);
    EXPECT_EQ(s.editor.text, c.text) << c.name;
    EXPECT_TRUE(s.editor.focused) << c.name;
  }
}

// Ctrl+0 brings the note list in beside the editor and asks for the frame
// at which the reveal ends, so the widths stop being pinned on time.
TEST_F(PanelWindowsTest, CtrlZeroShowsTheNoteListAndWakesTheWindowWhenItsRevealEnds) {
  AppState state = app_state();
  const fs::path plain = folder.write("elsewhere/plan.md", "# Plan");
  open_note_file(state, plain);
  file.run_posted();
  file.frames->window_resized(1.0f, 747.0f, 600.0f);
  const auto frame = [&] {
    file.frames->runtime_core()->tree.dirty = 1;
    file.frames->set_frame_instant(std::chrono::steady_clock::now());
    file.frames->frame_tick(0, 1.0 / 60.0);
  };
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_FALSE(shows(*file.frames, "file-list"));
  oskel::WindowRequests keys;
  ASSERT_TRUE(oskel::handle_key_input(*file.frames->runtime_core(),
                                      {oskel::KeyValue::command_key('0'), {}}, false, keys));
  panels::FileWindowState& s = file.state();
  EXPECT_TRUE(s.sidebar_open);
  ASSERT_TRUE(s.sidebar_anim_end);
  EXPECT_FLOAT_EQ(s.pinned_editor_width, 747 - 14);
  // The window widens by the list and its divider, animated.
  ASSERT_TRUE(keys.size);
  EXPECT_FLOAT_EQ(keys.size->width, 747 + 7 + 300);
  EXPECT_TRUE(keys.size->animate);
  EXPECT_TRUE(std::ranges::any_of(keys.wake_after, [](const oskel::WakeAfter& wake) {
    return wake.seconds == 0 && wake.nanos == 420'000'000;
  }));
  frame();
  EXPECT_TRUE(shows(*file.frames, "file-list"));
}

// The window only hides when closed: an edit typed just before is on disk
// at once, not whenever the window is shown again or the program quits.
TEST_F(PanelWindowsTest, ClosingTheFileWindowWritesTheEditThatWaits) {
  AppState state = app_state();
  const fs::path plain = folder.write("elsewhere/plan.md", "# Plan");
  open_note_file(state, plain);
  file.run_posted();
  panels::FileWindowState& s = file.state();
  oskel::edit_set_selection(s.editor, 6, 6);
  oskel::edit_replace_selection(s.editor, " today");
  panels::file_window_text_changed(s);
  oskel::run_close_hook(file.slot.spec, *file.frames);
  EXPECT_EQ(testkit::read_file(plain), "# Plan today");
  EXPECT_FALSE(s.pending_since);
}

// A long vault scrolls inside the full-height list card, a long file inside
// the editor, and the "snappy" motion setting turns the window's animations
// off.
TEST_F(PanelWindowsTest, TheFileWindowsListAndEditorScrollAndSnappyMotionDoesNotAnimate) {
  for (const std::string motion : {"smooth", "snappy"}) {
    SCOPED_TRACE(motion);
    ui::AppModelFields fields;
    fields.settings.motion = motion;
    fields.vault = vault;
    HostSender host;
    host.model = std::make_shared<ui::AppModel>(std::move(fields));
    TestWindow<panels::FileWindowState> window{file_window_slot(host)};
    open_file_window(window.link(), folder.write("elsewhere/plan.md", "# Plan").string(), 0);
    window.run_posted();
    panels::FileWindowState& s = window.state();
    s.sidebar_open = true;
    for (int i = 0; i < 40; ++i) {
      core::NoteRecord note;
      note.note.id = "n" + std::to_string(i);
      note.body = "Note " + std::to_string(i);
      s.notes.push_back(note);
    }
    window.frames->window_resized(1.0f, 1054.0f, 600.0f);
    for (int i = 0; i < 3; ++i) {
      window.frames->runtime_core()->tree.dirty = 1;
      window.frames->set_frame_instant(std::chrono::steady_clock::now());
      window.frames->frame_tick(0, 1.0 / 60.0);
    }
    const oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
    const auto node = [&](std::string_view key) -> const oskel::RetainedNode* {
      for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
        if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return &core.tree.nodes[i];
      return nullptr;
    };
    const auto scrolls = [](const oskel::RetainedNode* n) {
      return n && n->rare && n->rare->scroll_mode != oskel::ScrollMode::none &&
             n->rare->scroll_axes == oskel::ScrollAxes::vertical;
    };
    const oskel::RetainedNode* row = node("kiv-n0");
    ASSERT_TRUE(row && row->parent);
    EXPECT_TRUE(scrolls(&core.tree.nodes[*row->parent]));
    EXPECT_TRUE(scrolls(node("editor-scroll")));
    const oskel::RetainedNode* list = node("file-list");
    const oskel::RetainedNode* editor = node("file-editor");
    ASSERT_TRUE(list && editor);
    EXPECT_FLOAT_EQ(list->rect[3], editor->rect[3]);  // the card is as tall as the editor's
    const oskel::RetainedNode* root = node("root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->no_animation != 0, motion == "snappy");
  }
}

// A done note's title is muted, a note with neither a time nor a source
// has an empty detail line, and the open note's row is washed with the
// accent where the others carry the fill.
TEST_F(PanelWindowsTest, TheNoteListMutesDoneNotesAndWashesTheOpenOne) {
  panels::FileWindowState& s = file.state();
  s.sidebar_open = true;
  const auto note = [](std::string id, std::string body, bool done, std::string created) {
    core::NoteRecord record;
    record.note.id = std::move(id);
    record.note.done = done;
    record.note.created = std::move(created);
    record.body = std::move(body);
    return record;
  };
  s.notes = {note("aaaaaa", "Call Ann", true, ""), note("bbbbbb", "Buy milk", false, "")};
  s.target = panels::FileTarget::of_note("bbbbbb");
  file.frames->window_resized(1.0f, 1054.0f, 600.0f);
  file.frames->runtime_core()->tree.dirty = 1;
  file.frames->set_frame_instant(std::chrono::steady_clock::now());
  file.frames->frame_tick(0, 1.0 / 60.0);
  const oskel::WindowRuntimeCore& core = *file.frames->runtime_core();
  const auto index_of = [&](std::string_view key) -> std::optional<std::uint32_t> {
    for (std::uint32_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return i;
    return std::nullopt;
  };
  // The row's two lines, title first.
  const auto lines = [&](std::uint32_t row) {
    std::vector<const oskel::RetainedNode*> texts;
    for (std::uint32_t i = row + 1; i < core.tree.live_node_count; ++i)
      if (core.tree.nodes[i].parent == row && core.tree.nodes[i].text)
        texts.push_back(&core.tree.nodes[i]);
    return texts;
  };
  const auto done = index_of("kiv-aaaaaa");
  const auto open = index_of("kiv-bbbbbb");
  ASSERT_TRUE(done && open);
  const auto done_lines = lines(*done), open_lines = lines(*open);
  ASSERT_EQ(done_lines.size(), 2u);
  ASSERT_EQ(open_lines.size(), 2u);
  EXPECT_EQ(done_lines[0]->text->text, "Call Ann");
  EXPECT_EQ(done_lines[1]->text->text, "");
  EXPECT_EQ(done_lines[0]->text->color, done_lines[1]->text->color);  // muted
  EXPECT_NE(open_lines[0]->text->color, done_lines[0]->text->color);
  const oskel::Appearance& washed = core.tree.nodes[*open].appearance;
  const oskel::Appearance& plain = core.tree.nodes[*done].appearance;
  EXPECT_TRUE(washed.extras && washed.extras->gradient);
  EXPECT_FALSE(plain.extras && plain.extras->gradient);
  EXPECT_GT(plain.fill.a, 0.0f);
}

TEST_F(PanelWindowsTest, ADueReminderIsShownOnceAndMarkedInItsFile) {
  core::NewNote due = quick_note("Call the bank\nabout the card");
  due.due = "2020-01-01T09:00:00.000Z";
  core::NewNote later = quick_note("Renew the passport");
  later.due = "2999-01-01T09:00:00.000Z";
  ASSERT_TRUE(core::create_note(vault, due));
  ASSERT_TRUE(core::create_note(vault, later));
  AppState state = app_state();

  reminder_check(state);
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
  reminder_check(state);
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

  reminder_check(state);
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
  reminder_check(state);
  reminder.run_posted();
  EXPECT_TRUE(reminder.state().queue.empty());
  EXPECT_FALSE(reminded());

  // The take over, the next check shows it.
  flags->active = 0;
  reminder_check(state);
  finish_note_writes(state);
  reminder.run_posted();
  EXPECT_EQ(reminder.state().queue.size(), 1u);
  EXPECT_TRUE(reminded());
}

// The ticker posts the check at once; dropping it ends its thread (the
// timer's own tests show it never waits out the interval).
TEST_F(PanelWindowsTest, TheReminderTickerPostsTheCheckAtOnce) {
  auto app = std::make_shared<oskel::WindowAppHandle>();
  auto timer = start_reminder_timer(app);
  ASSERT_TRUE(timer);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!app->has_pending() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(app->has_pending());
  timer.reset();
  EXPECT_FALSE(start_reminder_timer(nullptr));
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

// The preview window is listed when it is created, so a later change of the
// always-on-top setting reaches it too.
TEST_F(PanelWindowsTest, ThePreviewWindowJoinsTheWindowListWhenCreated) {
  core::Settings settings;
  settings.always_on_top = true;
  ui::AppModelFields fields;
  fields.settings = settings;
  HostSender host;
  host.model = std::make_shared<ui::AppModel>(std::move(fields));
  oskel::WindowSlot slot = preview_panel_slot(host, nullptr);
  ASSERT_TRUE(slot.on_created);
  (*slot.on_created)(nullptr);
  const auto keys = ui::registered_window_keys();
  EXPECT_EQ(std::ranges::count(keys, std::string("preview")), 1);
  EXPECT_EQ(slot.handle->take_messages().size(), 1u);
  ui::broadcast_window_flag(false);
  EXPECT_EQ(slot.handle->take_messages().size(), 1u);
}

// The four panels share their text families: the interface face before the
// built-in Inter, and the desktop's monospace face rather than Inter.
TEST_F(PanelWindowsTest, EveryPanelTypesInThePanelFamilies) {
  VoicePanelSlot voice = voice_panel_slot(HostSender{}, VoiceServices{});
  oskel::WindowSlot preview = preview_panel_slot(HostSender{}, nullptr);
  // Each panel builds its state once: the fixture's quick note and
  // reminder are the ones their factories made.
  const std::unique_ptr<oskel::WindowFrames> made[] = {voice.slot.spec.make_frames(),
                                                       preview.spec.make_frames()};
  oskel::WindowFrames* panels[] = {made[0].get(), made[1].get(), note.frames.get(),
                                   reminder.frames.get()};
  for (oskel::WindowFrames* frames : panels) {
    const oskel::TextSystem& text = *frames->runtime_core()->text;
    EXPECT_EQ(text.default_family_list, "System Font, Inter");
    EXPECT_EQ(text.monospace_family_list, "ui-monospace");
  }
  // The file window is no panel: Inter for both.
  EXPECT_EQ(file.frames->runtime_core()->text->monospace_family_list, "Inter");
}

// A panel's state is built once, by its factory; asking the factory again
// or running the plain init function is a programming error.
TEST(PanelWindowsDeathTest, APanelsStateIsBuiltOnceAndNeverByThePlainInit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  oskel::WindowSlot preview = preview_panel_slot(HostSender{}, nullptr);
  ASSERT_NE(preview.spec.plain_init, nullptr);
  EXPECT_DEATH(preview.spec.plain_init(), "entered unreachable code: state comes from init");
  const auto first = preview.spec.make_frames();
  EXPECT_NE(first, nullptr);
  EXPECT_DEATH((void)preview.spec.make_frames(), "entered unreachable code: init runs once");
}

// The reminder strip's count keeps its figures' width as it counts down, the
// reminder's text lights up under the pointer, and its row enters after the
// strip.
TEST_F(PanelWindowsTest, TheReminderCountUsesTabularFiguresTheTextAHoverFillAndTheRowEntersLate) {
  const auto three =
      std::ranges::find(reminder.slot.spec.scenes, std::string("three"), &oskel::WindowScene::name);
  ASSERT_NE(three, reminder.slot.spec.scenes.end());
  three->apply(*reminder.frames);
  reminder.frames->window_resized(1.0f, 389.0f, 84.0f);
  reminder.frames->runtime_core()->tree.dirty = 1;
  reminder.frames->set_frame_instant(std::chrono::steady_clock::now());
  reminder.frames->frame_tick(0, 1.0 / 60.0);
  const oskel::WindowRuntimeCore& core = *reminder.frames->runtime_core();
  const auto node = [&](std::string_view key) -> const oskel::RetainedNode* {
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return &core.tree.nodes[i];
    return nullptr;
  };
  const oskel::RetainedNode* more = node("more");
  ASSERT_TRUE(more && more->text);
  EXPECT_EQ(more->text->text, "+2");
  EXPECT_EQ(more->text->style.feature_text, "\"tnum\" 1");
  const oskel::RetainedNode* open = node("remind-open");
  ASSERT_TRUE(open);
  EXPECT_FLOAT_EQ(open->appearance.state_color_a.a, 0.12f);
  // The reminder's row enters a little after the strip above it.
  const oskel::RetainedNode* row = node("remind");
  ASSERT_TRUE(row && row->appearance.extras);
  EXPECT_EQ(row->appearance.extras->presence_delay, 0.12f);
  const oskel::RetainedNode* strip = node("strip");
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->appearance.extras ? strip->appearance.extras->presence_delay : 0.0f, 0.0f);
}

// The notch's body shrinks to the housing or to a sliver, and its two flares
// close their curve one point beyond their outer edge.
TEST(NotchSurface, BodySizesAndFlareOutlines) {
  const std::optional<std::pair<float, float>> housing = std::pair{185.0f, 32.0f};
  EXPECT_EQ(notch_body_size(false, std::nullopt, 372, 84), (NotchBodySize{185, 0}));
  EXPECT_EQ(notch_body_size(false, std::nullopt, 100, 84), (NotchBodySize{100, 0}));
  EXPECT_EQ(notch_body_size(false, housing, 377, 84), (NotchBodySize{185, 31}));
  EXPECT_EQ(notch_body_size(true, housing, 377, 84), (NotchBodySize{377, 84}));

  const oskel::Element frame = notch_frame(true, std::nullopt, oskel::Element(), 372, 84);
  const auto outline = [&](std::string_view key) {
    for (const oskel::Element& child : frame.children)
      if (child.key_text == key && child.extras && child.extras->shape_content)
        return std::get<oskel::FilledPath>(child.extras->shape_content->items.at(0)).points;
    return std::vector<oskel::Point>{};
  };
  const auto left = outline("flare-left"), right = outline("flare-right");
  ASSERT_GE(left.size(), 4u);
  ASSERT_GE(right.size(), 4u);
  EXPECT_EQ(left.front(), (oskel::Point{6, 0}));
  EXPECT_EQ(left[left.size() - 2], (oskel::Point{-1, 6}));
  EXPECT_EQ(left.back(), (oskel::Point{-1, 0}));
  EXPECT_EQ(right.front(), (oskel::Point{0, 0}));
  EXPECT_EQ(right[right.size() - 2], (oskel::Point{7, 6}));
  EXPECT_EQ(right.back(), (oskel::Point{7, 0}));
}

// The preview's header counts in tabular figures, its buttons and thumbnails
// answer the pointer, and the thumbnail strip scrolls sideways.
TEST_F(PanelWindowsTest, ThePreviewStripScrollsAndItsButtonsHaveHoverFills) {
  const fs::path a = folder.write("a.png", "not an image");
  const fs::path b = folder.write("b.png", "not an image");
  testkit::ScopedEnv images{"KIV_PREVIEW_IMAGES", (a.string() + ":" + b.string()).c_str()};
  TestWindow<panels::PreviewState> preview{preview_panel_slot(HostSender{}, nullptr)};
  const auto second =
      std::ranges::find(preview.slot.spec.scenes, std::string("second"), &oskel::WindowScene::name);
  ASSERT_NE(second, preview.slot.spec.scenes.end());
  second->apply(*preview.frames);
  preview.frames->window_resized(1.0f, 794.0f, 574.0f);
  preview.frames->runtime_core()->tree.dirty = 1;
  preview.frames->set_frame_instant(std::chrono::steady_clock::now());
  preview.frames->frame_tick(0, 1.0 / 60.0);
  const oskel::WindowRuntimeCore& core = *preview.frames->runtime_core();
  const auto node = [&](std::string_view key) -> const oskel::RetainedNode* {
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return &core.tree.nodes[i];
    return nullptr;
  };
  const oskel::RetainedNode* title = node("title");
  ASSERT_TRUE(title && title->text);
  EXPECT_EQ(title->text->text, "2 / 2");
  EXPECT_EQ(title->text->style.feature_text, "\"tnum\" 1");
  const oskel::RetainedNode* copy = node("copy");
  ASSERT_TRUE(copy);
  EXPECT_GT(copy->appearance.state_color_a.a, 0.0f);
  const oskel::RetainedNode* thumb = node("thumb-0");
  ASSERT_TRUE(thumb);
  EXPECT_FLOAT_EQ(thumb->appearance.state_color_a.a, 0.06f);
  const oskel::RetainedNode* strip = node("strip");
  ASSERT_TRUE(strip && strip->rare);
  EXPECT_EQ(strip->rare->scroll_axes, oskel::ScrollAxes::horizontal);
  EXPECT_NE(strip->rare->scroll_mode, oskel::ScrollMode::none);
}

}  // namespace
}  // namespace kiv::app
