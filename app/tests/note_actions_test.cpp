// The note list's rows, the composer's new notes, toasts and undo, and the
// note actions over a real vault folder.

#include "kiv-app/note_actions.h"
#include "kiv-app/note_list_memo.h"

#include <gmock/gmock.h>

#include <fstream>

#include <latch>
#include <thread>

#include "kiv-app/capture_commands.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/note_list_view.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/section_menu.h"
#include "kiv-app/toasts.h"
#include "kiv-app/visible_rows.h"
#include "kiv-core/note_save_job.h"
#include "kiv-core/vault_updates.h"
#include "oskel/edit_splice.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using kiv::app::RowKind;
using kiv::app::VisibleRow;

class NoteActionsTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  AppState state_with(const std::vector<kiv::core::NewNote>& notes) {
    for (const kiv::core::NewNote& note : notes) EXPECT_TRUE(kiv::core::create_note(vault, note));
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    return kiv::app::make_app_state(std::move(environment));
  }

  static kiv::core::NewNote note(std::string body, std::string section = "") {
    kiv::core::NewNote made;
    made.body = std::move(body);
    made.section = std::move(section);
    return made;
  }

  // The rows as "body" for notes, "[name]" or "[name:count]" for headers.
  static std::vector<std::string> shown(const AppState& state) {
    std::vector<std::string> out;
    for (const VisibleRow& row : kiv::app::visible_rows(state)) {
      if (row.kind == RowKind::note)
        out.push_back(row.note->body);
      else if (row.kind == RowKind::section)
        out.push_back("[" + row.section + "]");
      else
        out.push_back("[" + row.section + ":" + std::to_string(row.count) + "]");
    }
    return out;
  }

  std::string body_on_disk(const std::string& id) {
    auto found = kiv::core::find_note(vault, id);
    return found ? found->body : "<missing>";
  }
};

TEST_F(NoteActionsTest, RowsGroupSectionsFoldOutsideSearchAndMarkTheComposerSection) {
  AppState state = state_with({note("loose"), note("w1", "Work"), note("h1", "Home"),
                               note("w2", "work"), note("w3", "Work")});
  // Done notes follow the open ones of their group.
  kiv::core::NoteRecord done = *kiv::core::find_note(vault, state.notes.back()->note.id);
  done.note.done = true;
  ASSERT_TRUE(kiv::core::save_note(vault, done));
  kiv::app::reload_notes(state);
  const std::vector<std::string> all = shown(state);
  ASSERT_EQ(all.front(), "loose");
  EXPECT_EQ(std::ranges::count(all, "[Work]"), 1);
  EXPECT_EQ(std::ranges::count(all, "[work]"), 1);  // case makes another section

  state.folded_sections = {"Work"};
  EXPECT_THAT(shown(state), ::testing::Contains("[Work:2]"));
  EXPECT_THAT(shown(state), ::testing::Not(::testing::Contains("w3")));
  state.search_field.text = "w3";
  EXPECT_EQ(shown(state), (std::vector<std::string>{"[Work]", "w3"}));
  state.search_field.text = "   ";
  EXPECT_THAT(shown(state), ::testing::Contains("[Work:2]"));

  state.section_field.text = "Home ";
  for (const VisibleRow& row : kiv::app::visible_rows(state))
    if (row.kind != RowKind::note) {
      EXPECT_EQ(row.composer_section, row.section == "Home");
    }

  state.settings.show_done = false;
  EXPECT_THAT(shown(state), ::testing::Not(::testing::Contains("loose")));
  state.show_archive = true;
  EXPECT_TRUE(kiv::app::visible_rows(state).empty());
}

// A section named only by notes the filters leave out has no header; the
// archive without done notes hides an archived note that is done.
TEST_F(NoteActionsTest, RowsHaveNoHeaderForASectionWithoutPassingNotes) {
  AppState state = state_with({note("a"), note("b", "Work"), note("c", "Old")});
  for (const kiv::core::NoteRef& listed : state.notes) {
    if (listed->body != "c") continue;
    kiv::core::NoteRecord old = *listed;
    old.note.archived = true;
    old.note.done = true;
    ASSERT_TRUE(kiv::core::save_note(vault, old));
  }
  kiv::app::reload_notes(state);
  EXPECT_THAT(shown(state), ::testing::UnorderedElementsAre("a", "[Work]", "b"));
  state.show_archive = true;
  state.settings.show_done = false;
  EXPECT_TRUE(shown(state).empty());
  state.settings.show_done = true;
  EXPECT_EQ(shown(state), (std::vector<std::string>{"[Old]", "c"}));
}

TEST_F(NoteActionsTest, FoldingTheOpenNotesSectionSavesItsTypingAndClosesIt) {
  AppState state = state_with({note("w1", "Work"), note("loose")});
  const std::string id =
      state.notes[0]->note.section == "Work" ? state.notes[0]->note.id : state.notes[1]->note.id;
  state.selected_id = id;
  state.note_editor = oskel::edit_model_from_str("w1 and more");
  state.saved_body = "w1";  // as opening the note leaves it
  state.note_editor.focused = true;
  state.dirty_since = std::chrono::steady_clock::now();

  kiv::app::toggle_section_fold(state, "Work");
  EXPECT_EQ(body_on_disk(id), "w1 and more");
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.note_editor.focused);
  EXPECT_EQ(state.folded_sections, (std::vector<std::string>{"Work"}));

  // Unfolding leaves whatever is open alone.
  state.selected_id = id;
  kiv::app::toggle_section_fold(state, "Work");
  EXPECT_EQ(state.selected_id, id);
  EXPECT_TRUE(state.folded_sections.empty());
}

// The folded names are one per line with no line feed after the last;
// folding drops the marks of the section's notes and of notes that are gone.
TEST_F(NoteActionsTest, FoldingWritesTheNamesAndDropsTheSectionsMarks) {
  AppState state = state_with({note("w1", "Work"), note("i1", "Ideas")});
  auto id_of = [&](std::string_view body) {
    for (const auto& n : state.notes)
      if (n->body == body) return n->note.id;
    return std::string();
  };
  const std::string work = id_of("w1"), idea = id_of("i1");
  state.marked_ids = {work, "gone00", idea};
  auto file_text = [&] {
    std::ifstream in(folder.path() / "Kiv" / "folded-sections", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  kiv::app::toggle_section_fold(state, "Work");
  EXPECT_EQ(state.marked_ids, std::vector<std::string>{idea});
  EXPECT_EQ(file_text(), "Work");
  kiv::app::toggle_section_fold(state, "Ideas");
  EXPECT_EQ(file_text(), "Work\nIdeas");
  EXPECT_TRUE(state.marked_ids.empty());
  // A name in another case is another section.
  kiv::app::toggle_section_fold(state, "work");
  EXPECT_EQ(file_text(), "Work\nIdeas\nwork");
  kiv::app::toggle_section_fold(state, "Work");
  kiv::app::toggle_section_fold(state, "work");
  EXPECT_EQ(file_text(), "Ideas");
}

TEST_F(NoteActionsTest, ComposerAddsTrimmedNotesAndIgnoresBlankText) {
  AppState state = state_with({});
  state.composer.text = "  \n \t ";
  kiv::app::submit_composer(state, requests);
  EXPECT_TRUE(state.notes.empty());
  EXPECT_FALSE(state.toast);
  EXPECT_EQ(state.composer.text, "  \n \t ");

  state.show_archive = true;
  state.composer.text = "  Buy milk \n";
  state.section_field.text = " Errands ";
  const auto before = std::chrono::steady_clock::now();
  kiv::app::submit_composer(state, requests);
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->body, "Buy milk");
  EXPECT_EQ(state.notes[0]->note.section, "Errands");
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(state.notes[0]->note.id), "Buy milk");
  EXPECT_FALSE(state.show_archive);
  EXPECT_TRUE(state.composer.text.empty());
  EXPECT_EQ(state.section_field.text, " Errands ");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Added");
  EXPECT_GE(state.toast->until, before + kiv::app::kToastLifetime);
  ASSERT_FALSE(requests.wake_after.empty());
  EXPECT_EQ(requests.wake_after.back().seconds, 2u);
  EXPECT_EQ(requests.wake_after.back().nanos, 200'000'000u);
}

// Any Unicode space around the typed section is dropped, not just ASCII.
TEST_F(NoteActionsTest, ANewNoteWithoutASectionTakesTheTypedSectionTrimmed) {
  const struct {
    std::string typed;
    std::string section;
  } cases[] = {
      {" Work \n", "Work"},
      {"\u3000Work\u00a0\u2003", "Work"},
      {"\u0085\v", ""},
      {"", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.typed);
    AppState state = state_with({});
    state.show_archive = true;
    state.section_field.text = row.typed;
    kiv::app::add_note(state, note("Call the bank"), requests);
    ASSERT_EQ(state.notes.size(), 1u);
    EXPECT_EQ(state.notes[0]->note.section, row.section);
    EXPECT_EQ(state.selected_id, state.notes[0]->note.id);
    EXPECT_FALSE(state.show_archive);
    kiv::app::finish_note_writes(state);
    EXPECT_EQ(kiv::core::find_note(vault, state.notes[0]->note.id)->note.section, row.section);
    for (const auto& entry : std::filesystem::directory_iterator(vault.root))
      if (entry.path().extension() == ".md") std::filesystem::remove(entry.path());
  }
}

TEST_F(NoteActionsTest, ComposerStoresReadableImagesAndSkipsMissingOnes) {
  AppState state = state_with({});
  const auto image = folder.write("pic.png", "\x89PNG\r\n\x1a\n fake");
  state.composer_images = {image.string(), (folder.path() / "gone.png").string()};
  kiv::app::submit_composer(state, requests);
  kiv::app::finish_note_writes(state);  // the images are stored on the save thread
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->note.images.size(), 1u);
  EXPECT_TRUE(state.composer_images.empty());
}

TEST_F(NoteActionsTest, ASecondActionReplacesTheToastForAFullLifetime) {
  AppState state = state_with({note("a"), note("b")});
  state.selected_id = state.notes[0]->note.id;
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::done, requests);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Done. Ctrl+Z to undo");
  const auto first_until = state.toast->until;
  state.selected_id = state.notes[1]->note.id;
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::archived, requests);
  EXPECT_EQ(state.toast->text, "Archived. Ctrl+Z to undo");
  EXPECT_GT(state.toast->until, first_until);
  EXPECT_GE(state.toast->until, std::chrono::steady_clock::now() + kiv::app::kToastLifetime -
                                    std::chrono::milliseconds(100));
}

// A handler hands its notes to the save thread and answers at once: with
// that thread held, the list already shows the change, nothing is on disk,
// and the next handler's change follows the first one there.
TEST_F(NoteActionsTest, AHandlersSaveRunsOnTheSaveThreadAndLandsInOrder) {
  AppState state = state_with({note("1"), note("2")});
  std::vector<std::string> ids;
  for (const auto& listed : state.notes) ids.push_back(listed->note.id);
  std::latch held(1);
  std::atomic<std::thread::id> writer;
  state.note_save_job = std::make_shared<kiv::core::NoteSaveJob>(std::function<void()>{}, [&] {
    held.wait();
    writer = std::this_thread::get_id();
  });
  kiv::app::set_note_flag(state, {ids[1]}, kiv::app::NoteFlag::pin, true, requests);
  EXPECT_EQ(state.notes.front()->note.id, ids[1]);  // pinned first, at once
  EXPECT_TRUE(state.notes.front()->note.pin);
  kiv::app::set_note_flag(state, {ids[1]}, kiv::app::NoteFlag::archived, true, requests);
  kiv::app::reload_notes(state);  // a listing meanwhile still shows what is on its way
  auto listed = std::ranges::find(state.notes, ids[1], [](const auto& n) { return n->note.id; });
  ASSERT_NE(listed, state.notes.end());
  EXPECT_TRUE((*listed)->note.archived && (*listed)->note.pin);
  EXPECT_FALSE(kiv::core::find_note(vault, ids[1])->note.pin);
  EXPECT_FALSE(kiv::app::take_note_writes(state));
  held.count_down();
  kiv::app::finish_note_writes(state);
  EXPECT_NE(writer.load(), std::this_thread::get_id());
  const kiv::core::NoteRecord written = *kiv::core::find_note(vault, ids[1]);
  EXPECT_TRUE(written.note.pin);
  EXPECT_TRUE(written.note.archived);
  EXPECT_TRUE(state.pending_note_writes.empty());
  EXPECT_FALSE(state.toast && state.toast->text == "That did not work. Nothing changed.");
}

// A new note and a deletion each show in the list at once, touch the disk
// only on the save thread, and land there in order behind what came first.
TEST_F(NoteActionsTest, ANewNoteAndADeletionShowAtOnceAndLandOnTheSaveThread) {
  AppState state = state_with({note("old")});
  const std::string old_id = state.notes[0]->note.id;
  std::latch held(1);
  state.note_save_job =
      std::make_shared<kiv::core::NoteSaveJob>(std::function<void()>{}, [&] { held.wait(); });
  state.composer.text = "new";
  kiv::app::submit_composer(state, requests);
  ASSERT_EQ(state.notes.size(), 2u);
  auto fresh = std::ranges::find(state.notes, "new", [](const auto& n) { return n->body; });
  ASSERT_NE(fresh, state.notes.end());
  const std::string new_id = (*fresh)->note.id;
  state.selected_id = old_id;
  kiv::app::delete_selected_notes(state, requests);
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->note.id, new_id);
  kiv::app::reload_notes(state);  // a listing meanwhile shows both as they will be
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->note.id, new_id);
  EXPECT_EQ(body_on_disk(new_id), "<missing>");
  EXPECT_EQ(body_on_disk(old_id), "old");

  held.count_down();
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(new_id), "new");
  EXPECT_EQ(body_on_disk(old_id), "<missing>");
  EXPECT_EQ(state.toast->text, "Deleted. Ctrl+Z to undo");
  // The undo puts the note back in the list at once, and on disk after.
  kiv::app::undo_last(state, requests);
  EXPECT_EQ(state.notes.size(), 2u);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(old_id), "old");
  EXPECT_EQ(state.notes.size(), 2u);
}

// The keys that delete or archive the open note take it as typed: the
// words typed just before stay on disk, and undoing the deletion brings
// them back with the note.
TEST_F(NoteActionsTest, DeletingOrArchivingTheOpenNoteRightAfterTypingKeepsTheTyping) {
  using Action = kiv::keys::KeyBindingAction;
  for (const Action action : {Action::delete_note, Action::archive}) {
    SCOPED_TRACE(static_cast<int>(action));
    kiv::testkit::TempFolder own;
    vault = *kiv::core::open_vault(own.path() / "vault");
    AppState state = state_with({note("draft")});
    const std::string id = state.notes[0]->note.id;
    kiv::app::select_note(state, id);
    ASSERT_EQ(state.note_editor.text, "draft");
    oskel::edit_set_selection(state.note_editor, 5, 5);
    oskel::edit_replace_selection(state.note_editor, " and more");
    kiv::app::note_editor_changed(state, requests);
    ASSERT_EQ(body_on_disk(id), "draft");  // its timed save has not run

    ASSERT_TRUE(kiv::app::run_list_action(state, action, requests));
    kiv::app::finish_note_writes(state);
    if (action == Action::delete_note) {
      ASSERT_EQ(body_on_disk(id), "<missing>");
      kiv::app::undo_last(state, requests);
      kiv::app::finish_note_writes(state);
    } else {
      EXPECT_TRUE(kiv::core::find_note(vault, id)->note.archived);
    }
    EXPECT_EQ(body_on_disk(id), "draft and more");
  }
}

// Each road's write failing on disk: the toast says so, the list goes back
// to what the disk holds, and nothing typed is lost.
TEST_F(NoteActionsTest, AFailedNewNoteDeletionOrUndoIsReportedAndTheListPutBack) {
  const std::string failed = "That did not work. Nothing changed.";
  {
    SCOPED_TRACE("new note");
    AppState state = state_with({});
    // A new note's id is held by its attachment folder: none can be made.
    std::filesystem::remove_all(vault.root / "attachments");
    kiv::testkit::write_file(vault.root / "attachments", "not a folder");
    state.composer.text = "keep me";
    kiv::app::submit_composer(state, requests);
    EXPECT_TRUE(state.composer.text.empty());
    kiv::app::finish_note_writes(state);
    ASSERT_TRUE(state.toast);
    EXPECT_EQ(state.toast->text, failed);
    EXPECT_TRUE(state.notes.empty());
    EXPECT_EQ(state.composer.text, "keep me");
    std::filesystem::remove(vault.root / "attachments");
  }
  {
    SCOPED_TRACE("deletion");
    AppState state = state_with({note("stay")});
    const std::string id = state.notes[0]->note.id;
    kiv::testkit::write_file(vault.root / ".trash", "not a folder");
    state.selected_id = id;
    kiv::app::delete_selected_notes(state, requests);
    EXPECT_TRUE(state.notes.empty());
    kiv::app::finish_note_writes(state);
    EXPECT_EQ(state.toast->text, failed);
    EXPECT_FALSE(state.undo);
    ASSERT_EQ(state.notes.size(), 1u);
    EXPECT_EQ(state.notes[0]->note.id, id);
    EXPECT_EQ(body_on_disk(id), "stay");
    std::filesystem::remove(vault.root / ".trash");
    std::filesystem::remove_all(vault.root / state.notes[0]->file_name);
  }
  {
    SCOPED_TRACE("undo of a deletion");
    AppState state = state_with({note("binned")});
    const std::string id = state.notes[0]->note.id;
    kiv::testkit::write_file(vault.root / "attachments" / id / "pic.png", "png");
    state.selected_id = id;
    kiv::app::delete_selected_notes(state, requests);
    kiv::app::finish_note_writes(state);
    ASSERT_EQ(body_on_disk(id), "<missing>");
    // Its attachments cannot go back where they were.
    std::filesystem::remove_all(vault.root / "attachments");
    kiv::testkit::write_file(vault.root / "attachments", "not a folder");
    kiv::app::undo_last(state, requests);
    EXPECT_EQ(state.notes.size(), 1u);
    kiv::app::finish_note_writes(state);
    EXPECT_EQ(state.toast->text, failed);
    EXPECT_TRUE(state.notes.empty());
    EXPECT_EQ(body_on_disk(id), "<missing>");
  }
}

TEST_F(NoteActionsTest, ABulkActionFailingPartWayLeavesEveryNoteUnchanged) {
  AppState state = state_with({note("1"), note("2"), note("3"), note("4"), note("5")});
  ASSERT_EQ(state.notes.size(), 5u);
  std::vector<std::string> ids;
  for (const auto& listed : state.notes) ids.push_back(listed->note.id);
  // The third note's file can no longer be replaced: a folder stands in its
  // place.
  const auto third = vault.root / state.notes[2]->file_name;
  std::filesystem::remove(third);
  std::filesystem::create_directories(third / "blocker");

  kiv::app::set_note_flag(state, ids, kiv::app::NoteFlag::archived, true, requests);
  kiv::app::finish_note_writes(state);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "That did not work. Nothing changed.");
  EXPECT_FALSE(state.undo);
  for (const std::string& id : {ids[0], ids[1], ids[3], ids[4]}) {
    auto found = kiv::core::find_note(vault, id);
    ASSERT_TRUE(found) << id;
    EXPECT_FALSE(found->note.archived) << id;
  }
}

TEST_F(NoteActionsTest, ArchiveDeleteAndUndoPutNotesBack) {
  AppState state = state_with({note("keep"), note("bin")});
  const std::string keep = state.notes[1]->note.id;
  const std::string bin = state.notes[0]->note.id;

  state.marked_ids = {keep};
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::archived, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(kiv::core::find_note(vault, keep)->note.archived);
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_FALSE(kiv::core::find_note(vault, keep)->note.archived);
  EXPECT_EQ(state.toast->text, "Undone");
  EXPECT_EQ(state.selected_id, keep);
  kiv::app::undo_last(state, requests);  // one level deep: nothing more
  EXPECT_FALSE(kiv::core::find_note(vault, keep)->note.archived);
  kiv::app::finish_note_writes(state);

  state.marked_ids.clear();
  state.selected_id = bin;
  kiv::app::delete_selected_notes(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(bin), "<missing>");
  EXPECT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.toast->text, "Deleted. Ctrl+Z to undo");
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(bin), "bin");
  EXPECT_EQ(state.notes.size(), 2u);

  // Pin records its undo without a toast of its own.
  state.toast.reset();
  state.selected_id = keep;
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::pin, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(kiv::core::find_note(vault, keep)->note.pin);
  EXPECT_FALSE(state.toast);
  EXPECT_EQ(state.notes[0]->note.id, keep);  // pinned first
}

TEST_F(NoteActionsTest, ArchivingTheOpenNoteMovesOnWithoutTheEditorsFocus) {
  AppState state = state_with({note("first"), note("second")});
  const std::vector<std::string> order = kiv::app::visible_note_ids(state);
  ASSERT_EQ(order.size(), 2u);
  kiv::app::select_note(state, order[0]);
  state.note_editor.focused = true;
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::archived, requests);
  EXPECT_EQ(state.selected_id, order[1]);
  EXPECT_FALSE(state.note_editor.focused);
  EXPECT_FALSE(state.dirty_since);
  // The last one goes too: nothing is left to select.
  state.note_editor.focused = true;
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::archived, requests);
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.note_editor.focused);
}

// The tray's "new note" reaches a window that may be hidden: it is brought
// forward, the open note is saved and let go, and the caret is in the composer.
TEST_F(NoteActionsTest, FocusingTheComposerBringsTheWindowForwardAndLetsTheNoteGo) {
  AppState state = state_with({note("first")});
  state.app = std::make_shared<oskel::WindowAppHandle>();
  const std::string id = state.notes[0]->note.id;
  kiv::app::select_note(state, id);
  state.note_editor.focused = true;
  oskel::edit_set_selection(state.note_editor, 5, 5);
  oskel::edit_replace_selection(state.note_editor, ", typed");
  kiv::app::note_editor_changed(state, requests);
  kiv::app::focus_composer(state);
  EXPECT_EQ(state.app->take_requests().visibility, oskel::VisibilityRequest::activate);
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.note_editor.focused);
  EXPECT_TRUE(state.composer.focused);
  EXPECT_EQ(state.focus_request, "composer");
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(body_on_disk(id), "first, typed");
}

TEST_F(NoteActionsTest, ShiftArrowsMarkARangeAndKeepTheAnchor) {
  AppState state = state_with({note("n1"), note("n2"), note("n3"), note("n4")});
  const std::vector<std::string> order = kiv::app::visible_note_ids(kiv::app::visible_rows(state));
  using A = kiv::keys::KeyBindingAction;
  // Arrow up with nothing selected takes the last note; down at the end stays.
  EXPECT_TRUE(kiv::app::run_list_action(state, A::focus_prev, requests));
  EXPECT_EQ(state.selected_id, order.back());
  kiv::app::run_list_action(state, A::focus_next, requests);
  EXPECT_EQ(state.selected_id, order.back());

  state.selected_id = order[0];
  kiv::app::run_list_action(state, A::extend_next, requests);
  kiv::app::run_list_action(state, A::extend_next, requests);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[0], order[1], order[2]}));
  EXPECT_EQ(state.mark_anchor, order[0]);
  EXPECT_EQ(state.selected_id, order[2]);
  // Shift+click ranges from where the keyboard's range began, not from the
  // current note, and a second one keeps that start.
  kiv::app::select_with_modifiers(state, order[3], false, true);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[0], order[1], order[2], order[3]}));
  kiv::app::select_with_modifiers(state, order[1], false, true);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[0], order[1]}));
  EXPECT_EQ(state.selected_id, order[1]);
  kiv::app::run_list_action(state, A::extend_next, requests);
  EXPECT_EQ(state.selected_id, order[2]);
  // A plain arrow moves on and keeps the marks.
  kiv::app::run_list_action(state, A::focus_next, requests);
  EXPECT_EQ(state.selected_id, order[3]);
  EXPECT_EQ(state.marked_ids.size(), 3u);

  // A plain click clears the marks; Control toggles; Shift marks a range.
  kiv::app::select_with_modifiers(state, order[1], false, false);
  EXPECT_TRUE(state.marked_ids.empty());
  kiv::app::select_with_modifiers(state, order[3], false, true);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[1], order[2], order[3]}));
  kiv::app::select_with_modifiers(state, order[2], true, false);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[1], order[3]}));
  EXPECT_EQ(state.selected_id, order[2]);

  // Archiving the marked notes moves the selection on and records undo.
  kiv::app::run_list_action(state, A::archive, requests);
  EXPECT_EQ(kiv::app::visible_note_ids(kiv::app::visible_rows(state)).size(), 2u);
  EXPECT_TRUE(state.marked_ids.empty());
  kiv::app::run_list_action(state, A::undo, requests);
  EXPECT_EQ(kiv::app::visible_note_ids(kiv::app::visible_rows(state)).size(), 4u);
}

TEST_F(NoteActionsTest, AShiftClickAfterPlainArrowsRangesFromTheSelectedNote) {
  AppState state = state_with({note("n1"), note("n2"), note("n3"), note("n4")});
  const std::vector<std::string> order = kiv::app::visible_note_ids(state);
  ASSERT_EQ(order.size(), 4u);
  kiv::app::select_with_modifiers(state, order[0], false, false);
  kiv::app::run_list_action(state, kiv::keys::KeyBindingAction::focus_next, requests);
  ASSERT_EQ(state.selected_id, order[1]);
  // The arrow let go of the click's anchor: the range starts at the note
  // the arrow reached, and the next Shift+click keeps that start.
  kiv::app::select_with_modifiers(state, order[3], false, true);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[1], order[2], order[3]}));
  kiv::app::select_with_modifiers(state, order[2], false, true);
  EXPECT_EQ(state.marked_ids, (std::vector<std::string>{order[1], order[2]}));
  EXPECT_EQ(state.selected_id, order[2]);
  // With nothing selected and nothing marked a range is the clicked note.
  AppState fresh = state_with({});
  ASSERT_FALSE(fresh.selected_id);
  kiv::app::select_with_modifiers(fresh, order[2], false, true);
  EXPECT_EQ(fresh.marked_ids, (std::vector<std::string>{order[2]}));
}

TEST_F(NoteActionsTest, PinningAfterADeleteLeavesTheDeletedNoteInTheVaultTrash) {
  kiv::testkit::ScopedEnv data{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
  AppState state = state_with({note("keep"), note("bin")});
  const std::string keep = state.notes[1]->note.id;
  const std::string bin = state.notes[0]->note.id;
  const std::filesystem::path trashed = vault.root / ".trash" / bin;
  state.selected_id = bin;
  kiv::app::delete_selected_notes(state, requests);
  kiv::app::finish_note_writes(state);
  ASSERT_TRUE(std::filesystem::exists(trashed));

  // The pin's undo replaces the delete's without emptying the trash.
  kiv::app::select_note(state, keep);
  kiv::app::toggle_selected_flag(state, kiv::app::NoteFlag::pin, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(std::filesystem::exists(trashed));
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_FALSE(kiv::core::find_note(vault, keep)->note.pin);
  EXPECT_TRUE(std::filesystem::exists(trashed));
}

TEST_F(NoteActionsTest, ARenameThroughTheComposerMovesTheSectionsNotes) {
  AppState state = state_with({note("a", "Work"), note("b", "Work"), note("c", "Home")});
  EXPECT_EQ(kiv::app::section_key("  INBOX ", {"Work"}), std::nullopt);
  EXPECT_EQ(kiv::app::section_key(" work", {"Home", "Work"}), "Work");
  EXPECT_EQ(kiv::app::section_key("Jobs ", {"Work"}), "Jobs");

  state.renaming_section = "Work";
  state.composer.text = "   ";
  kiv::app::submit_composer(state, requests);
  EXPECT_EQ(state.renaming_section, "Work");  // blank text keeps the rename going

  state.composer.text = " home ";
  kiv::app::submit_composer(state, requests);
  EXPECT_FALSE(state.renaming_section);
  EXPECT_TRUE(state.composer.text.empty());
  EXPECT_EQ(state.section_field.text, "Home");
  EXPECT_EQ(state.notes.size(), 3u);  // no note was created
  for (const auto& listed : state.notes) EXPECT_EQ(listed->note.section, "Home");
  EXPECT_EQ(state.toast->text, "Renamed section. Ctrl+Z to undo");
  kiv::app::undo_last(state, requests);
  int work = 0;
  for (const auto& listed : state.notes) work += listed->note.section == "Work";
  EXPECT_EQ(work, 2);
}

TEST_F(NoteActionsTest, ARenameThatCannotBeWrittenLeavesTheSectionFieldOnTheOldName) {
  AppState state = state_with({note("a", "Work")});
  const std::filesystem::path file = vault.root / state.notes.front()->file_name;
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder where the note was: the write fails
  state.renaming_section = "Work";
  state.composer.text = "Jobs";
  kiv::app::submit_composer(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(state.section_field.text, "Work");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "That did not work. Nothing changed.");
  EXPECT_FALSE(state.renaming_section);
}

TEST_F(NoteActionsTest, RemovingASectionThatCannotBeWrittenKeepsItInTheSectionField) {
  AppState state = state_with({note("a", "Work")});
  const std::filesystem::path file = vault.root / state.notes.front()->file_name;
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder where the note was: the write fails
  state.section_field = oskel::edit_model_from_str("Work");
  const auto snapshot = kiv::app::section_menu_snapshot(state, "Work");
  kiv::app::handle_section_menu(state, snapshot, "dissolve", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(state.section_field.text, "Work");
}

}  // namespace
