// The note list between commits: its listing is worked out again only when
// the notes or the filters change, a commit builds only the rows in view,
// and a row is built again only when its note or its look changed.

#include "kiv-app/note_list_memo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "oskel-runtime/commit.h"
#include "oskel/edit_model.h"
#include "oskel/edit_splice.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;

kiv::core::NoteRef listed_note(int i, std::string body = "") {
  auto record = std::make_shared<kiv::core::NoteRecord>();
  record->note.id = "n" + std::to_string(i);
  record->note.created = "2026-03-14T09:26:53.589Z";
  record->note.section = i % 3 == 0 ? "" : "section " + std::to_string(i % 4);
  record->note.done = i % 7 == 0;
  record->note.archived = i % 10 == 0;
  record->body = body.empty() ? "Note number " + std::to_string(i) : body;
  return record;
}

AppState vault_of(int notes) {
  AppState state;
  for (int i = 0; i < notes; ++i) state.notes.push_back(listed_note(i));
  return state;
}

TEST(NoteListMemo, TheListingIsWorkedOutAgainOnlyWhenTheNotesOrTheFiltersChange) {
  const struct {
    const char* change;
    std::function<void(AppState&)> apply;
    bool new_listing;
  } cases[] = {
      {"nothing", [](AppState&) {}, false},
      {"the composer's text", [](AppState& s) { s.composer = oskel::edit_model_from_str("x"); },
       false},
      {"the selection", [](AppState& s) { s.selected_id = "n1"; }, false},
      {"spaces around the query", [](AppState& s) { s.search_field.text = "  "; }, false},
      {"the query", [](AppState& s) { s.search_field.text = "number 2"; }, true},
      {"the archive", [](AppState& s) { s.show_archive = true; }, true},
      {"done notes shown", [](AppState& s) { s.settings.show_done = !s.settings.show_done; }, true},
      {"a folded section", [](AppState& s) { s.folded_sections = {"section 1"}; }, true},
      {"the composer's section", [](AppState& s) { s.section_field.text = "section 2"; }, true},
      {"one note's record", [](AppState& s) { s.notes[5] = listed_note(5, "Changed"); }, true},
      {"a note added", [](AppState& s) { s.notes.push_back(listed_note(99)); }, true},
  };
  for (const auto& c : cases) {
    AppState state = vault_of(40);
    const auto before = state.list_memo->listing(state);
    c.apply(state);
    const auto after = state.list_memo->listing(state);
    EXPECT_EQ(after != before, c.new_listing) << c.change;
    // Whatever was kept, the listing is the one the state asks for.
    const std::vector<kiv::app::VisibleRow> fresh = kiv::app::visible_rows(state);
    ASSERT_EQ(after->rows.size(), fresh.size()) << c.change;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(after->rows[i].note, fresh[i].note) << c.change << " row " << i;
      EXPECT_EQ(after->rows[i].section, fresh[i].section) << c.change << " row " << i;
    }
    EXPECT_EQ(after->version == before->version, after->keys == before->keys) << c.change;
    // "{n} open" counts the note rows shown: not a search's misses, not the
    // notes of a folded section.
    std::size_t open = 0;
    for (const kiv::app::VisibleRow& row : fresh)
      open += row.kind == kiv::app::RowKind::note && !row.note->note.done;
    EXPECT_EQ(kiv::app::open_note_count(state), open) << c.change;
  }
}

const oskel::ElementText* first_text(const oskel::Element& element) {
  if (element.text) return element.text.get();
  for (const oskel::Element& child : element.children)
    if (const oskel::ElementText* text = first_text(child)) return text;
  return nullptr;
}

// A main window of 360 × 800 points committed like the running program's.
struct MainWindow {
  AppState state;
  oskel::WindowRuntimeCore window =
      oskel::window_runtime_core_make({}, "Inter", "Inter", 360, 800, 1);

  void commit() {
    oskel::WindowRequests requests;
    auto view = [this](oskel::Cx& cx) {
      return kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
    };
    oskel::run_commit(window, view, requests);
  }
  oskel::VirtualListState& list() {
    EXPECT_EQ(window.scroll.virtual_lists.size(), 1u);
    return window.scroll.virtual_lists.begin()->second;
  }
  // Each note row in the window's realised range, by key: the identity of
  // the row as the list's row source hands it out (its first text, shared
  // by every copy of a kept row).
  std::map<std::string, std::uintptr_t> mounted() {
    std::map<std::string, std::uintptr_t> rows;
    oskel::VirtualListState& rows_state = list();
    for (std::size_t i = rows_state.first; i < rows_state.last; ++i) {
      const std::string& key = rows_state.keys[i];
      if (!key.starts_with("wrap-")) continue;
      rows[key] = reinterpret_cast<std::uintptr_t>(first_text(rows_state.row_source->build(i)));
      EXPECT_NE(rows[key], 0u) << key;
    }
    return rows;
  }
};

TEST(NoteListRows, ACommitBuildsOnlyTheRowsInViewAndKeepsThoseThatDidNotChange) {
  MainWindow main{vault_of(10'000)};
  for (int i = 0; i < 3; ++i) main.commit();
  EXPECT_GT(main.list().keys.size(), 8'000u);
  const auto first = main.mounted();
  ASSERT_GT(first.size(), 5u);
  EXPECT_LT(first.size(), 200u);

  // A key typed into the composer builds no row again.
  main.state.composer = oskel::edit_model_from_str("a");
  main.commit();
  main.state.composer = oskel::edit_model_from_str("ab");
  main.commit();
  EXPECT_EQ(main.mounted(), first);

  // Selecting a note and changing another's text build just those rows.
  std::vector<std::string> notes;
  for (const auto& [key, id] : first) notes.push_back(key);
  ASSERT_GE(notes.size(), 3u);
  const std::string selected = notes[0].substr(5);
  const std::string edited = notes[1].substr(5);
  main.state.selected_id = selected;
  for (auto& note : main.state.notes)
    if (note->note.id == edited) {
      auto changed = std::make_shared<kiv::core::NoteRecord>(*note);
      changed->body = "Edited";
      note = changed;
    }
  main.commit();
  const auto after = main.mounted();
  for (const auto& [key, id] : first) {
    const auto at = after.find(key);
    ASSERT_NE(at, after.end()) << key;
    const bool changed = key == "wrap-" + selected || key == "wrap-" + edited;
    EXPECT_EQ(at->second != id, changed) << key;
  }
}

TEST(NoteListRows, TypingIntoTheOpenNoteBuildsNoRowAgain) {
  kiv::testkit::TempFolder folder;
  auto vault = kiv::core::open_vault(folder.path() / "vault");
  ASSERT_TRUE(vault);
  MainWindow main;
  main.state.vault = *vault;
  for (int i = 0; i < 150; ++i) {
    kiv::core::NewNote note;
    note.body = "note " + std::to_string(i);
    ASSERT_TRUE(kiv::core::create_note(*vault, note));
  }
  kiv::app::reload_notes(main.state);
  const std::string id = main.state.notes.front()->note.id;
  kiv::app::select_note(main.state, id);
  for (int i = 0; i < 3; ++i) main.commit();
  const auto first = main.mounted();
  ASSERT_GT(first.size(), 5u);
  for (const char* typed : {"x", "xy"}) {
    oskel::edit_replace_range(main.state.note_editor, main.state.note_editor.text.size(),
                              main.state.note_editor.text.size(), typed + std::strlen(typed) - 1,
                              false);
    oskel::WindowRequests requests;
    kiv::app::main_window_tick(main.state, requests, std::chrono::steady_clock::now());
    main.commit();
    EXPECT_EQ(main.mounted(), first) << typed;
  }
}

}  // namespace
