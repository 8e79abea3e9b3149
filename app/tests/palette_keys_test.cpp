// The main window's keys and the command palette over a real vault: which
// shortcuts reach the list, how the palette's highlight moves and what its
// entries run.

#include <gmock/gmock.h>

#include "kiv-app/inbox_keys.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-app/selection_menu.h"
#include "kiv-app/toasts.h"
#include "kiv-core/vault_updates.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using oskel::KeyInput;
using oskel::KeyKind;
using oskel::KeyValue;

KeyInput named(KeyKind kind) {
  return {KeyValue::of(kind), {}};
}
// Sets both modifier bits, so one press stands for Mod whether Command or Control is the
// platform's key.
KeyInput mod(char32_t c) {
  KeyInput key{KeyValue::command_key(c), {}};
  key.modifiers.cmd = key.modifiers.ctrl = 1;
  return key;
}

// The order of the members matters: the folder must exist before the environment points into it,
// and the environment must be set before a test builds its state. Destruction runs the other way,
// so the variables are restored before the folder goes.
class PaletteKeysTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  // Shared by all calls of one test and not cleared between them, so a check on it sees whatever
  // earlier keys left there.
  oskel::WindowRequests requests;

  // Writes the notes to disk first and builds the state afterwards, so the state finds them when
  // it loads the vault. A failed write is reported with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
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

  // The id of the highlighted row.
  static std::string highlighted(const AppState& state) {
    const kiv::app::PaletteView view = kiv::app::palette_view(state);
    if (!state.command_palette || state.command_palette->selected >= view.rows.size())
      return "<none>";
    return view.entries[view.rows[state.command_palette->selected]].entry.id;
  }
};

TEST_F(PaletteKeysTest, ModKTogglesThePaletteFromAnywhereAndAsksFocusForItsQuery) {
  AppState state = state_with({"a"});
  // Even with the composer focused: Mod+K works inside text fields.
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, mod('k'), std::string("composer"), requests));
  // The checks below dereference the palette, so the test has to stop here if it did not open.
  ASSERT_TRUE(state.command_palette);
  EXPECT_EQ(state.focus_request, "palette-query");
  EXPECT_TRUE(state.command_palette->query.text.empty());
  EXPECT_EQ(state.command_palette->selected, 0u);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, mod('k'), std::nullopt, requests));
  EXPECT_FALSE(state.command_palette);
}

TEST_F(PaletteKeysTest, OpeningThePaletteClosesTheSectionPickerWithItsFindAndHighlight) {
  AppState state = state_with({"a"});
  // Puts the state where an open section picker would leave it: a find text typed and a row
  // highlighted.
  state.section_find = oskel::edit_model_from_str("wor");
  state.picker_highlight = 1;
  kiv::app::open_palette(state);
  ASSERT_TRUE(state.command_palette);
  EXPECT_FALSE(state.section_find);
  EXPECT_FALSE(state.picker_highlight);
}

TEST_F(PaletteKeysTest, HighlightSkipsDisabledRowsWithoutWrappingAndEscapeCloses) {
  AppState state = state_with({"first", "second"});
  kiv::app::open_palette(state);
  // Nothing selected: the Actions group starts with two disabled copies.
  EXPECT_EQ(highlighted(state), "settings");
  // The key counts as used although the highlight has nowhere to go, so it does not fall through
  // to the window.
  EXPECT_TRUE(kiv::app::palette_key(state, named(KeyKind::up), requests));
  EXPECT_EQ(highlighted(state), "settings");  // no wrap at the top
  // Two presses are enough: settings to cheatsheet, then over the three disabled rows to
  // select-all.
  ASSERT_TRUE(kiv::app::palette_key(state, named(KeyKind::down), requests));
  ASSERT_TRUE(kiv::app::palette_key(state, named(KeyKind::down), requests));
  EXPECT_EQ(highlighted(state), "select-all");  // copy-list, copy-prompt, merge are disabled
  // A move also asks for its row to be scrolled into view, under the key "palette-" plus the
  // entry's id.
  ASSERT_FALSE(requests.reveals.empty());
  EXPECT_EQ(requests.reveals.back().key, "palette-select-all");
  // Far more presses than there are rows, so the highlight is sure to reach the end, where the
  // notes are.
  for (int i = 0; i < 40; ++i) kiv::app::palette_key(state, named(KeyKind::down), requests);
  EXPECT_EQ(highlighted(state).substr(0, 4), "kiv:");  // stays on the last row
  // Left is not a palette key, so it is handed back.
  EXPECT_FALSE(kiv::app::palette_key(state, named(KeyKind::left), requests));

  // A selection on a disabled row: Enter runs nothing and keeps the palette.
  state.command_palette->selected = 2;  // "copy-list"
  EXPECT_TRUE(kiv::app::palette_key(state, named(KeyKind::enter), requests));
  EXPECT_TRUE(state.command_palette);
  EXPECT_TRUE(kiv::app::palette_key(state, named(KeyKind::down), requests));
  EXPECT_EQ(highlighted(state), "cheatsheet");  // from a disabled row: the first enabled, then on

  EXPECT_TRUE(kiv::app::palette_key(state, named(KeyKind::escape), requests));
  EXPECT_FALSE(state.command_palette);
  // With the palette closed the same key is refused, which leaves it to the list.
  EXPECT_FALSE(kiv::app::palette_key(state, named(KeyKind::down), requests));
}

TEST_F(PaletteKeysTest, QueryFiltersAndEnterOpensTheChosenNoteInItsList) {
  AppState state = state_with({"Groceries for the weekend", "Call the plumber"});
  // Archive the plumber note: the palette still goes there, switching lists.
  kiv::core::NoteRecord plumber = *state.notes[0];
  // The copy of the first note is only a starting value. The note is found by its text, so the
  // test does not depend on the order of the list.
  for (const auto& note : state.notes)
    if (note->body.starts_with("Call")) plumber = *note;
  // Only the copy changes here. The state learns of the archiving when the saved file is read
  // again by reload_notes.
  plumber.note.archived = true;
  ASSERT_TRUE(kiv::core::save_note(vault, plumber));
  kiv::app::reload_notes(state);
  // A search that matches neither note. Going to a note has to clear it, or the chosen note would
  // stay hidden in its own list.
  state.search_field.text = "zzz";

  kiv::app::open_palette(state);
  // The view is worked out from the state at each call, so setting the text is enough to filter
  // the rows.
  state.command_palette->query.text = "plumber";
  const kiv::app::PaletteView view = kiv::app::palette_view(state);
  // Archived notes are not offered.
  EXPECT_TRUE(view.rows.empty());

  state.command_palette->query.text = "groceries";
  ASSERT_EQ(highlighted(state).substr(0, 4), "kiv:");
  // Taken before Enter, because running the entry closes the palette and the highlight is gone
  // with it. The first four characters are the "kiv:" prefix.
  const std::string id = highlighted(state).substr(4);
  EXPECT_TRUE(kiv::app::palette_key(state, named(KeyKind::enter), requests));
  EXPECT_FALSE(state.command_palette);
  EXPECT_EQ(state.selected_id, id);
  EXPECT_TRUE(state.search_field.text.empty());
  EXPECT_FALSE(state.show_archive);

  // The palette does not offer this note, so its command is run directly. It must switch to the
  // archive, where the note is listed.
  kiv::app::run_palette_command(state, "kiv:" + plumber.note.id, requests);
  EXPECT_TRUE(state.show_archive);
  EXPECT_EQ(state.selected_id, plumber.note.id);
}

TEST_F(PaletteKeysTest, ListKeysWaitWhileTheUserTypesAndEscapeUndoesInnermostFirst) {
  AppState state = state_with({"one", "two"});
  const KeyInput down = {KeyValue::of(KeyKind::down), {}};
  // With a text field focused the arrow belongs to that field, and the same key selects a note
  // once nothing has the focus.
  EXPECT_FALSE(kiv::app::handle_inbox_key(state, down, std::string("composer"), requests));
  EXPECT_FALSE(state.selected_id);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, down, std::nullopt, requests));
  ASSERT_TRUE(state.selected_id);
  const std::string first = *state.selected_id;

  // The search field: Escape empties it first, then lets go of the focus.
  state.search_field.text = "o";
  const KeyInput escape = named(KeyKind::escape);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, escape, std::string("search"), requests));
  EXPECT_TRUE(state.search_field.text.empty());
  // Checked between the two presses because the request object is kept: once blur is set, it could
  // not be told which Escape asked for it.
  EXPECT_FALSE(requests.blur);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, escape, std::string("search"), requests));
  EXPECT_TRUE(requests.blur);

  // Nothing focused: marks go before the open note.
  state.marked_ids = {first};
  // Each Escape takes back one layer: the first clears the marks and leaves the note open, the
  // second closes the note.
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, escape, std::nullopt, requests));
  EXPECT_TRUE(state.marked_ids.empty());
  EXPECT_EQ(state.selected_id, first);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, escape, std::nullopt, requests));
  EXPECT_FALSE(state.selected_id);

  // Keys bound to nothing are left to the window.
  EXPECT_FALSE(kiv::app::handle_inbox_key(state, mod('q'), std::nullopt, requests));
}

TEST_F(PaletteKeysTest, OpenAndEditLeaveAKeyTheyCannotUseToTheWindow) {
  AppState state = state_with({"one", "two"});
  // Binds "edit" to a function key, which types no text and so cannot be mistaken for input.
  state.settings.shortcuts["edit"] = "F2";
  const KeyInput enter = named(KeyKind::enter);
  const KeyInput f2 = {KeyValue::function_key(2), {}};
  // Nothing selected: Enter selects the first note, "edit" has no note.
  EXPECT_FALSE(kiv::app::handle_inbox_key(state, f2, std::nullopt, requests));
  // A refused key must also leave no trace: the caret stays out of the editor.
  EXPECT_FALSE(state.note_editor.focused);
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, enter, std::nullopt, requests));
  ASSERT_TRUE(state.selected_id);
  // A note selected: Enter is the window's again, "edit" puts the caret in.
  EXPECT_FALSE(kiv::app::handle_inbox_key(state, enter, std::nullopt, requests));
  EXPECT_TRUE(kiv::app::handle_inbox_key(state, f2, std::nullopt, requests));
  EXPECT_TRUE(state.note_editor.focused);
  // Two notes marked: nothing to edit.
  state.note_editor.focused = false;
  // Focus is reset first, so that the check after the key can only see what this press does. Then
  // both listed notes are marked.
  state.marked_ids = kiv::app::visible_note_ids(state);
  ASSERT_EQ(state.marked_ids.size(), 2u);
  EXPECT_FALSE(kiv::app::handle_inbox_key(state, f2, std::nullopt, requests));
  EXPECT_FALSE(state.note_editor.focused);
}

TEST_F(PaletteKeysTest, TheCopyKeyCopiesAndTheCardMenuShowsTheBoundChords) {
  AppState state = state_with({"milk"});
  const std::string id = state.notes.front()->note.id;
  // Written as a user might put them in the settings. The menu has to show them in parsed form, so
  // "C" equals "c" and "CmdOrCtrl+D" equals "cmd+d".
  state.settings.shortcuts["copy"] = "C";
  state.settings.shortcuts["done"] = "CmdOrCtrl+D";
  state.selected_id = id;
  EXPECT_TRUE(
      kiv::app::handle_inbox_key(state, {KeyValue::typed("C"), {}}, std::nullopt, requests));
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal(), "milk");
  // Bound but with nothing to annotate: used, nothing happens.
  state.settings.shortcuts["annotate"] = "N";
  EXPECT_TRUE(
      kiv::app::handle_inbox_key(state, {KeyValue::typed("N"), {}}, std::nullopt, requests));

  std::map<std::string, std::optional<oskel::KeyChord>> chords;
  std::vector<std::string> copy_as;
  // The menu's entries are variants: plain items give their chord, and the "Copy as" submenu is
  // opened to collect the ids inside it, in order.
  for (const auto& entry : kiv::app::selection_menu(state, id, {}).items) {
    if (const auto* item = std::get_if<oskel::PopupMenuItem::Item>(&entry.value))
      chords[item->id] = item->key;
    if (const auto* sub = std::get_if<oskel::PopupMenuItem::Submenu>(&entry.value);
        sub && sub->title == "Copy as")
      for (const auto& inner : sub->menu->items)
        copy_as.push_back(std::get<oskel::PopupMenuItem::Item>(inner.value).id);
  }
  EXPECT_EQ(chords["copy"], oskel::parse_key_name("c").value());
  EXPECT_EQ(chords["done"], oskel::parse_key_name("cmd+d").value());
  // Not set above, so this is the default binding.
  EXPECT_EQ(chords["archive"], oskel::parse_key_name("e").value());
  EXPECT_EQ(chords["reveal"], std::nullopt);
  EXPECT_THAT(copy_as, ::testing::ElementsAre("copy-ref", "copy-path", "copy-prompt"));

  // Emptied so that the next check cannot pass on the text copied earlier.
  requests.clipboard_write.reset();
  kiv::app::on_selection_menu_choice(state, id, "copy-ref", requests);
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal(), "@" + state.notes.front()->file_name);
  EXPECT_EQ(state.toast->text, "Copied @");
}

TEST_F(PaletteKeysTest, TheCardMenusCopyTakesThePressedNoteWhileOthersStaySelected) {
  AppState state = state_with({"milk", "eggs", "bread"});
  std::vector<std::string> ids;
  for (const auto& note : state.notes) ids.push_back(note->note.id);
  // Marks the second and third notes and leaves the first for the press.
  state.marked_ids = {ids[1], ids[2]};
  // A secondary press on the unselected note opens it: a single-mode menu.
  ASSERT_FALSE(kiv::app::selection_menu(state, ids[0], {}).items.empty());
  // Building the menu is not a pure query: it opens the pressed note, and the copy that follows
  // relies on this.
  EXPECT_EQ(state.selected_id, ids[0]);
  kiv::app::on_selection_menu_choice(state, ids[0], "copy", requests);
  ASSERT_TRUE(requests.clipboard_write);
  // Only the pressed note's text is copied, and the two marks survive.
  EXPECT_EQ(requests.clipboard_write->text.reveal(), state.notes.front()->body);
  EXPECT_EQ(state.marked_ids.size(), 2u);
}

}  // namespace
