// Editing the open note over a real vault: the timed save, the saves that
// run before other actions so nothing typed is lost, a failing write, the
// editor's Markdown keys, and a note opened again finding its caret and
// undo steps where they were.

#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"

#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kiv-app/app_actions.h"
#include "kiv-app/detail_pane.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/toasts.h"
#include "kiv-core/vault_updates.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using oskel::KeyInput;
using oskel::KeyKind;
using oskel::KeyValue;

class NoteEditingTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  AppState state_with(const std::vector<std::string>& bodies) {
    for (const std::string& body : bodies) {
      kiv::core::NewNote note;
      note.body = body;
      EXPECT_TRUE(kiv::core::create_note(vault, note));
    }
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    return kiv::app::make_app_state(std::move(environment));
  }

  std::string id_of(const AppState& state, std::string_view body) {
    for (const auto& note : state.notes)
      if (note->body == body) return note->note.id;
    return "<missing>";
  }
  kiv::core::NoteRecord on_disk(const std::string& id) { return *kiv::core::find_note(vault, id); }

  // Types at the end of the editor as the text box would, with its change
  // notification.
  void type(AppState& state, std::string_view text) {
    const auto end = state.note_editor.text.size();
    oskel::edit_set_selection(state.note_editor, end, end);
    oskel::edit_replace_selection(state.note_editor, text);
    kiv::app::note_editor_changed(state, requests);
  }
};

TEST_F(NoteEditingTest, AnEditIsWrittenOnlyAfterAPauseAndKeepsOneUndoStep) {
  AppState state = state_with({"Buy milk"});
  const std::string id = id_of(state, "Buy milk");
  kiv::app::select_note(state, id);
  type(state, " and eggs");
  const kiv::app::Instant edited = *state.dirty_since;
  ASSERT_FALSE(requests.wake_after.empty());
  EXPECT_EQ(requests.wake_after.back().nanos, 600'000'000u);

  EXPECT_FALSE(
      kiv::app::tick_edited_note(state, requests, edited + std::chrono::milliseconds(599)));
  EXPECT_EQ(on_disk(id).body, "Buy milk");
  EXPECT_TRUE(kiv::app::tick_edited_note(state, requests, edited + std::chrono::milliseconds(600)));
  EXPECT_TRUE(kiv::app::editor_has_unsaved_text(state));  // until the save thread reports
  kiv::app::save_edited_note(state);                      // waits for it
  EXPECT_FALSE(kiv::app::editor_has_unsaved_text(state));
  EXPECT_EQ(on_disk(id).body, "Buy milk and eggs");
  EXPECT_FALSE(state.dirty_since);
  EXPECT_FALSE(state.toast);  // saving shows nothing

  // A second save of the same note shares the undo step, which brings back
  // the note as it was before the first.
  type(state, " and bread");
  kiv::app::save_edited_note(state);
  EXPECT_EQ(on_disk(id).body, "Buy milk and eggs and bread");
  ASSERT_TRUE(state.undo);
  ASSERT_EQ(state.undo->previous.size(), 1u);
  EXPECT_EQ(state.undo->previous[0].body, "Buy milk");
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);  // the undo's write is on the save thread
  EXPECT_EQ(on_disk(id).body, "Buy milk");
}

// The main window over the state, committed like the running program's.
struct EditorWindow {
  oskel::WindowRuntime<AppState> window;
  explicit EditorWindow(AppState state)
      : window{oskel::window_runtime_core_make({}, "Inter", "Inter", 900, 700, 1),
               std::move(state)} {
    oskel::bind_app_state(window);
    commit();
  }
  void commit() {
    oskel::WindowRequests requests;
    const std::function<oskel::Element(oskel::Cx&)> view = [this](oskel::Cx& cx) {
      return kiv::app::main_window_view(cx, window.app, oskel::WindowAppearance::light);
    };
    oskel::run_commit(window.core, view, requests);
  }
  bool press(KeyInput key) {
    oskel::WindowRequests requests;
    const bool taken = oskel::handle_key_input(window.core, key, false, requests);
    commit();
    return taken;
  }
  std::optional<std::string> editor_path() const {
    for (const oskel::RetainedNode& node : window.core.tree.nodes)
      if (!node.taken && node.edit_binding && node.key == "memo") return node.path;
    return std::nullopt;
  }
  void click_into_editor() {
    oskel::focus_element(window.core, editor_path().value_or(""));
    commit();
  }
};

TEST_F(NoteEditingTest, ANoteOpenedAgainAfterAnotherShowsItsSelectionAndUndoAgain) {
  AppState state = state_with({"Alpha note", "Bravo note"});
  const std::string alpha = id_of(state, "Alpha note");
  const std::string bravo = id_of(state, "Bravo note");
  EditorWindow w(std::move(state));
  AppState& s = w.window.app;
  kiv::app::select_note(s, alpha);
  w.commit();
  ASSERT_TRUE(w.editor_path());
  w.click_into_editor();
  oskel::edit_set_selection(s.note_editor, 5, 5);  // "Alpha| note"
  w.commit();
  ASSERT_TRUE(w.press(KeyInput{KeyValue::typed(" first"), {}}));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(w.press(KeyInput{KeyValue::of(KeyKind::left), {.shift = 1}}));
  ASSERT_EQ(s.note_editor.text, "Alpha first note");

  kiv::app::deselect_note(s);
  w.commit();
  ASSERT_FALSE(w.editor_path());
  EXPECT_EQ(on_disk(alpha).body, "Alpha first note");
  kiv::app::select_note(s, bravo);
  w.commit();
  EXPECT_EQ(s.note_editor.text, "Bravo note");
  // The other note's editor held the keyboard and was left with nothing to
  // undo.
  w.click_into_editor();
  kiv::app::deselect_note(s);
  w.commit();

  kiv::app::select_note(s, alpha);
  w.commit();
  ASSERT_EQ(s.note_editor.text, "Alpha first note");
  // "first" is selected again, as it was when the note was left.
  EXPECT_EQ(s.note_editor.anchor, 11u);
  EXPECT_EQ(s.note_editor.caret, 6u);
  w.commit();
  w.click_into_editor();
  ASSERT_TRUE(w.press(KeyInput{KeyValue::command_key(U'z'), {.cmd = 1, .ctrl = 1}}));
  EXPECT_EQ(s.note_editor.text, "Alpha note") << "the typing is undone";
}

TEST_F(NoteEditingTest, ActionsAndLeavingTheNoteWriteThePendingEditFirst) {
  AppState state = state_with({"alpha", "beta"});
  const std::string alpha = id_of(state, "alpha"), beta = id_of(state, "beta");
  const struct {
    const char* what;
    std::function<void(AppState&)> act;
    std::function<void(const kiv::core::NoteRecord&)> check;
  } cases[] = {
      {"another note opened", [&](AppState& s) { kiv::app::select_note(s, beta); }, {}},
      {"archive key",
       [&](AppState& s) {
         KeyInput e{KeyValue::typed("e"), {}};
         EXPECT_TRUE(kiv::app::handle_inbox_key(s, e, std::nullopt, requests));
       },
       [](const kiv::core::NoteRecord& r) { EXPECT_TRUE(r.note.archived); }},
      {"close button", [](AppState& s) { kiv::app::deselect_note(s); }, {}},
      {"escape in the editor",
       [&](AppState& s) {
         s.note_editor.focused = true;
         EXPECT_TRUE(kiv::app::on_memo_key(s, {KeyValue::of(KeyKind::escape), {}}, requests));
         EXPECT_FALSE(s.note_editor.focused);
       },
       {}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.show_archive = false;
    kiv::app::reload_notes(state);
    state.selected_id.reset();
    kiv::app::select_note(state, alpha);
    const std::string added = " +" + std::to_string(++round);
    const std::string expected = on_disk(alpha).body + added;
    type(state, added);
    c.act(state);
    kiv::app::finish_note_writes(state);  // an action's own write is on the save thread
    const kiv::core::NoteRecord saved = on_disk(alpha);
    EXPECT_EQ(saved.body, expected);
    if (c.check) c.check(saved);
    if (saved.note.archived) {
      kiv::core::NoteRecord back = saved;
      back.note.archived = false;
      ASSERT_TRUE(kiv::core::save_note(vault, back));
    }
  }
}

TEST_F(NoteEditingTest, AFailedWriteKeepsTheTextSaysSoAndTriesAgain) {
  AppState state = state_with({"draft"});
  const std::string id = id_of(state, "draft");
  kiv::app::select_note(state, id);
  // A folder where the note file was: the write cannot replace it.
  const auto file = vault.root / state.notes[0]->file_name;
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  type(state, " more");
  kiv::app::save_edited_note(state);
  EXPECT_EQ(state.note_editor.text, "draft more");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Can't save this file");
  ASSERT_TRUE(state.dirty_since);  // the tick tries again

  std::filesystem::remove(file);
  EXPECT_TRUE(
      kiv::app::tick_edited_note(state, requests, *state.dirty_since + std::chrono::seconds(1)));
  kiv::app::save_edited_note(state);  // waits for the save thread
  EXPECT_EQ(on_disk(id).body, "draft more");
}

// The write runs on the save thread: typing and listings that come while it
// runs are kept, and the end of the program waits for it, for the typing
// after it, and for the note's line in INDEX.md.
TEST_F(NoteEditingTest, TypingDuringASaveIsKeptAndTheEndWaitsForBoth) {
  kiv::core::write_index_in_background(vault);
  AppState state = state_with({"Plan"});
  const std::string id = id_of(state, "Plan");
  kiv::app::select_note(state, id);
  type(state, " one");
  ASSERT_TRUE(
      kiv::app::tick_edited_note(state, requests, *state.dirty_since + kiv::app::kEditSaveDelay));
  type(state, " two");
  // A listing that may show the file before or after the save's write
  // leaves the editor alone.
  kiv::app::reload_notes(state);
  EXPECT_EQ(state.note_editor.text, "Plan one two");
  EXPECT_TRUE(kiv::app::editor_has_unsaved_text(state));

  kiv::app::keep_pending_edit(state);
  EXPECT_EQ(on_disk(id).body, "Plan one two");
  EXPECT_FALSE(kiv::app::edited_note_save_in_flight(state));
  EXPECT_FALSE(kiv::app::editor_has_unsaved_text(state));
  std::ifstream index(vault.root / "INDEX.md");
  std::stringstream text;
  text << index.rdbuf();
  EXPECT_NE(text.str().find("- [Plan one two](./"), std::string::npos) << text.str();
  // Both saves are one undo step back to the note as it was.
  ASSERT_TRUE(state.undo);
  ASSERT_EQ(state.undo->previous.size(), 1u);
  EXPECT_EQ(state.undo->previous[0].body, "Plan");
}

// Another program that writes the note in place in two parts leaves a whole
// looking note after the first. Shown, the rest would arrive after the
// caret, and the next words typed would land in the middle of its text.
TEST_F(NoteEditingTest, AnOutsideWriteStillUnderWayShowsOnceItRests) {
  AppState state = state_with({"first line"});
  const std::string id = id_of(state, "first line");
  kiv::app::select_note(state, id);
  const auto path = vault.root / state.notes[0]->file_name;
  std::ostringstream before;
  before << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string whole = before.str() + "newest line\nand the rest of it\n";
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 18); }
  kiv::app::reload_notes(state);
  EXPECT_EQ(state.note_editor.text, "first line");
  ASSERT_TRUE(state.editor_reload_at);
  EXPECT_FALSE(
      kiv::app::tick_editor_reload(state, *state.editor_reload_at - std::chrono::milliseconds(1)));
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << whole; }
  std::this_thread::sleep_for(kiv::app::kEditorReloadDelay);
  EXPECT_TRUE(kiv::app::tick_editor_reload(state, std::chrono::steady_clock::now()));
  EXPECT_EQ(state.note_editor.text, "first line\nnewest line\nand the rest of it");
  EXPECT_FALSE(state.editor_reload_at);

  // Typing in the meantime is not replaced: its save merges the outside
  // version once the file rests.
  std::string outside = whole;
  outside.insert(outside.find("\n---\n", 3) + 5, "from outside\n");
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << outside; }
  kiv::app::reload_notes(state);
  ASSERT_TRUE(state.editor_reload_at);
  type(state, " typed");
  EXPECT_FALSE(kiv::app::tick_editor_reload(state, *state.editor_reload_at));
  std::this_thread::sleep_for(kiv::app::kEditorReloadDelay);
  kiv::app::save_edited_note(state);
  EXPECT_EQ(on_disk(id).body, "from outside\nfirst line\nnewest line\nand the rest of it typed");
}

TEST_F(NoteEditingTest, AnOutsideChangeShowsInTheEditorUnlessTypingIsPending) {
  AppState state = state_with({"first"});
  const std::string id = id_of(state, "first");
  kiv::app::select_note(state, id);
  auto write_outside = [&](std::string body) {
    kiv::core::NoteRecord record = on_disk(id);
    record.body = std::move(body);
    ASSERT_TRUE(kiv::core::save_note(vault, record));
  };
  write_outside("changed elsewhere");
  kiv::app::reload_notes(state);
  EXPECT_EQ(state.note_editor.text, "changed elsewhere");

  // Typing in flight is not replaced; its save meets the outside change of
  // the same line: the note keeps the outside text and the typing goes to a
  // conflict copy beside it.
  type(state, " and here");
  write_outside("changed again");
  kiv::app::reload_notes(state);
  EXPECT_EQ(state.note_editor.text, "changed elsewhere and here");
  kiv::app::save_edited_note(state);
  EXPECT_EQ(on_disk(id).body, "changed again");
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(vault.root)) {
    if (!kiv::core::note_id_from_file_name(entry.path().filename().string())) continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    if (text.str().find("changed elsewhere and here") != std::string::npos) ++copies;
  }
  // Written so recently that it may still be mid-write: the typing then
  // waits, still pending in the editor, instead of going over it.
  EXPECT_TRUE(copies == 1 ||
              (state.dirty_since && state.note_editor.text.find("and here") != std::string::npos));
  // The copy is a note of its own, listed beside the note.
  if (copies == 1) {
    EXPECT_EQ(state.notes.size(), 2u);
  }
}

TEST_F(NoteEditingTest, AnOpenNoteDeletedWhileTheEditorHasTheKeyboardWaitsForLateKeys) {
  AppState state = state_with({"Kept line"});
  const std::string id = id_of(state, "Kept line");
  kiv::app::select_note(state, id);
  auto delete_open_note = [&] {
    state.note_editor.focused = true;
    for (const auto& note : state.notes)
      if (note->note.id == state.selected_id) std::filesystem::remove(vault.root / note->file_name);
    kiv::app::reload_notes(state);
    ASSERT_TRUE(state.selected_id);
    ASSERT_TRUE(state.open_note_missing_since);
  };
  // Note files are named after their day; the vault's own files are not.
  auto note_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(vault.root)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".md" && std::isdigit(static_cast<unsigned char>(name[0])))
        names.push_back(name);
    }
    return names;
  };

  // Still open after its file went: a key already on its way lands in it,
  // and the typing becomes a note of its own once the wait is over.
  ASSERT_NO_FATAL_FAILURE(delete_open_note());
  EXPECT_EQ(state.selected_id, id);
  type(state, " late");
  EXPECT_TRUE(kiv::app::tick_edited_note(
      state, requests, *state.open_note_missing_since + kiv::app::kMissingNoteGrace));
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->body, "Kept line late");
  EXPECT_NE(state.notes[0]->note.id, id);

  // Deleted with nothing typed since: leaving during the wait brings no
  // copy back.
  ASSERT_NO_FATAL_FAILURE(delete_open_note());
  EXPECT_FALSE(kiv::app::tick_edited_note(state, requests, *state.open_note_missing_since));
  kiv::app::save_before_leaving(state);
  EXPECT_TRUE(note_files().empty());

  // And after the wait the note closes.
  kiv::core::NewNote another;
  another.body = "Another";
  ASSERT_TRUE(kiv::core::create_note(vault, another));
  kiv::app::reload_notes(state);
  kiv::app::select_note(state, id_of(state, "Another"));
  ASSERT_NO_FATAL_FAILURE(delete_open_note());
  EXPECT_TRUE(kiv::app::tick_edited_note(
      state, requests, *state.open_note_missing_since + kiv::app::kMissingNoteGrace));
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.note_editor.focused);
  EXPECT_TRUE(state.notes.empty());
  EXPECT_TRUE(note_files().empty());
}

// Away while typing is pending, then back as a sync tool's version with a
// line of its own: the save merges the two.
TEST_F(NoteEditingTest, AnOpenNoteThatComesBackWhileTypingIsPendingGetsTheTypingMerged) {
  AppState state = state_with({"Synced\n\nKept"});
  const std::string synced_id = id_of(state, "Synced\n\nKept");
  kiv::app::select_note(state, synced_id);
  const std::filesystem::path synced_file = vault.root / state.open_record->file_name;
  std::string taken;
  {
    std::ifstream file(synced_file, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    taken = text.str();
  }
  type(state, " typed");
  state.note_editor.focused = true;
  std::filesystem::remove(synced_file);
  kiv::app::reload_notes(state);
  ASSERT_TRUE(state.open_note_missing_since);
  taken.insert(taken.find("\n---\n", 4) + 5, "Synced line\n");
  std::ofstream(synced_file, std::ios::binary) << taken;
  // A file written this instant may still be mid-write: the save waits for
  // it to rest.
  std::this_thread::sleep_for(kiv::core::kNoteSettleTime + std::chrono::milliseconds(100));
  kiv::app::reload_notes(state);
  EXPECT_FALSE(state.open_note_missing_since);
  kiv::app::save_edited_note(state);
  EXPECT_FALSE(kiv::app::editor_has_unsaved_text(state));
  EXPECT_EQ(on_disk(synced_id).body, "Synced line\nSynced\n\nKept typed");
}

TEST_F(NoteEditingTest, EditorKeysContinueListsToggleTasksAndWrap) {
  AppState state = state_with({"x"});
  kiv::app::select_note(state, id_of(state, "x"));
  auto press = [&](KeyInput key, std::string text, std::size_t from, std::size_t to) {
    state.note_editor.text = std::move(text);
    oskel::edit_set_selection(state.note_editor, from, to);
    return kiv::app::on_memo_key(state, key, requests);
  };
  KeyInput enter{KeyValue::of(KeyKind::enter), {}};
  KeyInput mod_enter = enter;
  mod_enter.modifiers.cmd = mod_enter.modifiers.ctrl = 1;
  KeyInput shift_enter = enter;
  shift_enter.modifiers.shift = 1;
  KeyInput tab{KeyValue::of(KeyKind::tab), {}};
  KeyInput mod_b{KeyValue::command_key('b'), {}};
  mod_b.modifiers.cmd = mod_b.modifiers.ctrl = 1;

  EXPECT_TRUE(press(enter, "- buy milk", 10, 10));
  EXPECT_EQ(state.note_editor.text, "- buy milk\n- ");
  EXPECT_EQ(state.note_editor.caret, 13u);
  EXPECT_TRUE(state.dirty_since);

  EXPECT_TRUE(press(mod_enter, "- [ ] x", 7, 7));
  EXPECT_EQ(state.note_editor.text, "- [x] x");

  // Plain text: Enter is the field's own; Shift+Enter never the editor's.
  EXPECT_FALSE(press(enter, "plain", 5, 5));
  EXPECT_FALSE(press(shift_enter, "- item", 6, 6));

  // Tab indents a list item; Shift+Tab with nothing to outdent changes
  // nothing, and the editor still keeps the key (the keyboard stays in it).
  EXPECT_TRUE(press(tab, "- item", 6, 6));
  EXPECT_EQ(state.note_editor.text, "    - item");
  KeyInput shift_tab = tab;
  shift_tab.modifiers.shift = 1;
  EXPECT_TRUE(press(shift_tab, "plain", 2, 2));
  EXPECT_EQ(state.note_editor.text, "plain");
  EXPECT_TRUE(press(shift_tab, "  plain", 4, 4));
  EXPECT_EQ(state.note_editor.text, "plain");

  EXPECT_TRUE(press(mod_b, "a word b", 2, 6));
  EXPECT_EQ(state.note_editor.text, "a **word** b");
}

}  // namespace

// A vault folder renamed away is said in the Part's words, by the listing
// and by the save, and the typing stays in the editor for when it is back.
const oskel::Element* keyed(const oskel::Element& element, std::string_view key) {
  if (element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = keyed(child, key)) return found;
  return nullptr;
}

std::string first_text(const oskel::Element& element) {
  if (element.text) return element.text->text;
  for (const oskel::Element& child : element.children)
    if (std::string text = first_text(child); !text.empty()) return text;
  return "";
}

// The footer's texts in order: saved state, path, word count.
std::vector<std::string> footer_texts(const AppState& state) {
  const kiv::core::NoteRecord* note = kiv::app::detail_note(state);
  EXPECT_TRUE(note);
  if (!note) return {};
  const oskel::Element pane = kiv::app::note_detail_view(state, *note, false, kiv::ui::Palette{});
  const oskel::Element* footer = keyed(pane, "editor-footer");
  EXPECT_TRUE(footer);
  if (!footer) return {};
  std::vector<std::string> texts;
  for (const oskel::Element& child : footer->children)
    if (child.text) texts.push_back(child.text->text);
  return texts;
}

TEST_F(NoteEditingTest, TheFooterShowsTheSavedStateThePathAndTheWordCount) {
  AppState state = state_with({"one"});
  const std::string id = id_of(state, "one");
  kiv::app::select_note(state, id);
  const std::string file = on_disk(id).file_name;
  {
    kiv::testkit::ScopedEnv home{"HOME", folder.path().c_str()};
    EXPECT_EQ(footer_texts(state),
              (std::vector<std::string>{"Saved", "~/vault/" + file, "1 word"}));
  }
  {
    kiv::testkit::ScopedEnv home{"HOME", "/nowhere/else"};
    EXPECT_EQ(footer_texts(state)[1], (folder.path() / "vault" / file).string());
  }
  const struct {
    std::string body;
    std::string count;
  } counts[] = {{"", "0 words"}, {"one two", "2 words"}, {"one \u2014 two ...", "2 words"}};
  for (const auto& c : counts) {
    oskel::edit_set_selection(state.note_editor, 0, state.note_editor.text.size());
    oskel::edit_replace_selection(state.note_editor, c.body);
    EXPECT_EQ(footer_texts(state).back(), c.count) << c.body;
  }
  // Typing turns the state to "Unsaved" at once; the save turns it back.
  type(state, " more");
  EXPECT_EQ(footer_texts(state).front(), "Unsaved");
  kiv::app::save_edited_note(state);
  EXPECT_EQ(footer_texts(state).front(), "Saved");
  EXPECT_EQ(on_disk(id).body, "one \u2014 two ... more");
}

TEST_F(NoteEditingTest, TheMemoCarriesItsPlaceholderAndSourceModeIsMonospaced) {
  AppState state = state_with({"# Plan"});
  kiv::app::select_note(state, id_of(state, "# Plan"));
  const auto memo_style = [&] {
    const oskel::Element pane =
        kiv::app::note_detail_view(state, *kiv::app::detail_note(state), false, {});
    const oskel::Element* memo = keyed(pane, "memo");
    EXPECT_TRUE(memo && memo->text && memo->edit_binding);
    EXPECT_EQ(memo->edit_binding->hint, "Add a memo");
    return memo->text->style;
  };
  oskel::TextStyle live = memo_style();
  EXPECT_EQ(live.font_size, 14.0f);
  EXPECT_EQ(live.line_height, 21.0f);
  EXPECT_NE(live.family.kind, oskel::FamilyKind::Monospace);
  kiv::app::set_editor_mode(state, kiv::app::EditorMode::source);
  const oskel::TextStyle source = memo_style();
  EXPECT_EQ(source.font_size, 12.5f);
  EXPECT_EQ(source.line_height, 20.0f);
  EXPECT_EQ(source.family.kind, oskel::FamilyKind::Monospace);
  kiv::app::set_editor_mode(state, kiv::app::EditorMode::live);
  live = memo_style();
  EXPECT_EQ(live.font_size, 14.0f);
}

TEST_F(NoteEditingTest, AVaultFolderThatWentAwayIsSaidAndTheTypingStays) {
  AppState state = state_with({"Keep"});
  kiv::app::select_note(state, id_of(state, "Keep"));
  type(state, " this");
  const std::filesystem::path away = folder.path() / "away";
  std::filesystem::rename(vault.root, away);

  kiv::app::reload_notes(state);
  ASSERT_TRUE(state.toast);
  EXPECT_TRUE(state.toast->text.starts_with("Can't read the vault: ")) << state.toast->text;
  EXPECT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.note_editor.text, "Keep this");

  state.toast.reset();
  kiv::app::save_edited_note(state);
  ASSERT_TRUE(state.toast);
  EXPECT_TRUE(state.toast->text.starts_with("Can't read the vault: ")) << state.toast->text;
  EXPECT_TRUE(kiv::app::editor_has_unsaved_text(state));

  std::filesystem::rename(away, vault.root);
  kiv::app::save_edited_note(state);
  EXPECT_FALSE(kiv::app::editor_has_unsaved_text(state));
  EXPECT_EQ(on_disk(id_of(state, "Keep this")).body, "Keep this");
}
