// The detail pane's rows beyond the editor, over a real vault: the section
// picker's list, keys and placement; tags typed, removed and adopted; the
// image strip's tiles and removal; the reminder menu. Every edit is checked
// in the note file, and a pending memo edit must survive each of them.

#include <gmock/gmock.h>

#include <filesystem>

#include "kiv-app/bulk_bar.h"
#include "kiv-app/card_drop.h"
#include "kiv-app/detail_pane.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/links_tags_row.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_cost.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/note_list_view.h"
#include "kiv-app/note_toolbar_menus.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/section_menu.h"
#include "kiv-app/section_picker.h"
#include "kiv-app/selection_menu.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-app/toasts.h"
#include "kiv-core/reminders.h"
#include "kiv-core/rfc3339.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-layout/layout_style.h"
#include "oskel-tooling/png_file.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "yaml/parse.h"

namespace {

namespace fs = std::filesystem;
using kiv::app::AppState;
using kiv::app::PickerEntry;
using oskel::KeyInput;
using oskel::KeyKind;

// Fixture that runs the detail pane's functions against note files in a temporary vault.
// Declaration order counts: the folder exists before the paths taken from it, and the environment
// overrides are set before the vault opens. The usual path through a test is state_with() to
// create and load notes, an action on the state, finish_note_writes() to carry out the queued
// writes, then on_disk() to read the result from the file.
class NoteDetailPartsTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  // One note per (body, section), the first opened.
  AppState state_with(const std::vector<std::pair<std::string, std::string>>& notes) {
    // The notes are written before the state is made, because the state takes its list from the
    // vault at that point.
    for (const auto& [body, section] : notes) {
      kiv::core::NewNote note;
      note.body = body;
      note.section = section;
      EXPECT_TRUE(kiv::core::create_note(vault, note));
    }
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    AppState state = kiv::app::make_app_state(std::move(environment));
    // Found by its body, not by its place in the list, since the vault's order need not be the
    // order given here.
    kiv::app::select_note(state, id_of(state, notes.front().first));
    return state;
  }
  // The whole body must match, so a lookup by the old text fails once a memo edit is saved. Tests
  // that type into the memo therefore fetch the id first. An unknown body gives "<missing>", which
  // then shows up in later comparisons.
  std::string id_of(const AppState& state, std::string_view body) {
    for (const auto& note : state.notes)
      if (note->body == body) return note->note.id;
    return "<missing>";
  }
  // Reads the file afresh, so an edit shows here only after its write has finished. The id must
  // name an existing note.
  kiv::core::NoteRecord on_disk(const std::string& id) { return *kiv::core::find_note(vault, id); }
  // Rewrites the note's front matter as a test fixture.
  void change_note(AppState& state, const std::string& id,
                   const std::function<void(kiv::core::Note&)>& change) {
    // Starts from the saved file, not from the copy in the state, so the fixture change is applied
    // to what the vault holds.
    kiv::core::NoteRecord record = on_disk(id);
    change(record.note);
    ASSERT_TRUE(kiv::core::save_note(vault, record));
    // The state still lists the old record after the save. Reloading replaces it, so references
    // into state.notes taken before this call should not be kept.
    kiv::app::reload_notes(state);
  }
  // Appends at the end of the memo by collapsing the selection there first. No window reports the
  // edit, so the change handler is called by hand. The write is not finished here, which leaves
  // the edit pending for the action under test.
  void type_in_memo(AppState& state, std::string_view text) {
    const auto end = state.note_editor.text.size();
    oskel::edit_set_selection(state.note_editor, end, end);
    oskel::edit_replace_selection(state.note_editor, text);
    kiv::app::note_editor_changed(state, requests);
  }
  // Returns whether the picker took the key. Only the kind is filled in; the rest of the input
  // keeps its defaults.
  bool key(AppState& state, KeyKind kind) {
    KeyInput input;
    input.value.kind = kind;
    return kiv::app::section_find_key(state, input, requests);
  }
  // Creates the attachments folder on first use, so it works in a vault that has no images yet.
  // The size_t factor comes first, so the buffer size is not computed in 32 bits.
  fs::path write_png(const std::string& name, std::uint32_t w, std::uint32_t h) {
    const fs::path path = vault.root / "attachments" / name;
    fs::create_directories(path.parent_path());
    std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 200);
    EXPECT_TRUE(oskel::write_png_file(path, w, h, pixels));
    return path;
  }
};

TEST(PickerEntries, CreateRowMatchesAndInbox) {
  // Mixed case on purpose: the cases check that matching ignores case while the rows keep the
  // known spelling.
  const std::vector<std::string> known{"Work", "home"};
  // The empty entry that closes each list is the inbox row. For "o", both names contain the letter
  // but neither equals it, so a create row comes first and both matches follow. "Garden" matches
  // nothing and leaves the create row and the inbox.
  struct Case {
    std::string query;
    std::vector<PickerEntry> entries;
  } cases[] = {
      {" WORK ", {{"Work", false}, {}}},  // resolves to the known spelling: no create row
      {"", {{"Work", false}, {"home", false}, {}}},
      {"o", {{"o", true}, {"Work", false}, {"home", false}, {}}},
      {"Garden", {{"Garden", true}, {}}},
      {"INBOX", {{}}},  // the inbox is never created
  };
  for (const Case& c : cases)
    EXPECT_EQ(kiv::app::picker_entries(known, c.query), c.entries) << "query " << c.query;
}

TEST(PickerPlace, StaysInsideTheWindowAndFlipsAboveLowChips) {
  // A chip at x 150 in a window 200 wide: the picker is 180 wide and would end at 330, so it moves
  // left to 10, leaving 10 on both sides. Its top is 4 below the chip: 40 + 24 + 4 = 68.
  const auto narrow = kiv::app::picker_place({150, 40, 60, 24}, 200, 600);
  EXPECT_EQ(narrow.width, 180);
  EXPECT_EQ(narrow.left, 10);
  EXPECT_EQ(narrow.top, 68);
  // Here the picker opens upwards, so top is empty and bottom is set instead, measured from the
  // window's lower edge: 500 - 300 + 4 = 204.
  const auto low = kiv::app::picker_place({20, 300, 60, 24}, 400, 500);
  EXPECT_EQ(low.left, 20);
  EXPECT_FALSE(low.top);
  EXPECT_EQ(low.bottom, 204);
}

TEST_F(NoteDetailPartsTest, PickerKeysMoveTheHighlightAndFileTheNote) {
  AppState state = state_with({{"open", ""}, {"other", "Work"}});
  // Kept from the start, because the body this lookup relies on changes further down.
  const std::string id = id_of(state, "open");
  EXPECT_FALSE(key(state, KeyKind::down));  // closed: the key is the field's
  kiv::app::on_section_chip_pressed(state);
  kiv::app::finish_note_writes(state);
  // The picker takes the key although there is no row above. The highlight stays on row 0 and does
  // not wrap round to the inbox at row 1.
  EXPECT_TRUE(key(state, KeyKind::up));
  EXPECT_EQ(state.picker_highlight, 0u);
  for (int i = 0; i < 5; ++i) key(state, KeyKind::down);
  EXPECT_EQ(state.picker_highlight, 1u);  // Work, inbox: stays on the inbox
  // Closing the note takes the picker and its highlight away with it.
  kiv::app::deselect_note(state);
  EXPECT_FALSE(state.section_find);
  EXPECT_FALSE(state.picker_highlight);
  kiv::app::select_note(state, id);
  kiv::app::on_section_chip_pressed(state);
  kiv::app::finish_note_writes(state);

  // A new name with no highlight creates the section, keeping typed memo text.
  type_in_memo(state, ", edited");
  // With a highlighted row Enter would have a row to choose; clearing it leaves the typed name as
  // the choice.
  state.picker_highlight.reset();
  state.section_find = oskel::edit_model_from_str("  Garden ");
  EXPECT_TRUE(key(state, KeyKind::enter));
  kiv::app::finish_note_writes(state);
  EXPECT_FALSE(state.section_find);
  // The spaces around the typed name are gone in the file.
  EXPECT_EQ(on_disk(id).note.section, "Garden");
  // The typed text was still pending when the note was filed, and both changes have to reach the
  // same file.
  EXPECT_EQ(on_disk(id).body, "open, edited");
  ASSERT_TRUE(state.undo);
  EXPECT_EQ(state.undo->label, "Filed");

  // Enter on an empty query only closes; filing into the same section
  // changes nothing and shows nothing.
  kiv::app::on_section_chip_pressed(state);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(key(state, KeyKind::enter));
  EXPECT_FALSE(state.section_find);
  // Cleared so that a toast seen below can only come from filing into the section the note is
  // already in.
  state.toast.reset();
  // An unchanged timestamp shows that the note was not edited again.
  const std::string updated = on_disk(id).note.updated;
  kiv::app::file_note_into_section(state, "Garden", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.updated, updated);
  EXPECT_FALSE(state.toast);
  // "inbox" in any case files into the inbox.
  kiv::app::on_section_chip_pressed(state);
  kiv::app::finish_note_writes(state);
  state.section_find = oskel::edit_model_from_str("Inbox");
  key(state, KeyKind::enter);
  kiv::app::finish_note_writes(state);
  // The inbox is stored as an empty section name, not as a section called "inbox".
  EXPECT_EQ(on_disk(id).note.section, "");
}

TEST(TypedTag, TrimsThenDropsLeadingNumberSigns) {
  // The order of the two steps shows in "# work": the trim runs while the sign still stands in
  // front, so the space behind it survives as " work". A sign inside a word, as in "a#b", is kept.
  const std::pair<std::string, std::string> cases[] = {
      {"  ##work ", "work"}, {"# work", " work"}, {"###", ""}, {"   ", ""}, {"a#b", "a#b"}};
  for (const auto& [typed, tag] : cases) EXPECT_EQ(kiv::app::typed_tag(typed), tag) << typed;
}

TEST_F(NoteDetailPartsTest, TagEditsAreSavedWithUndoAndKeepTheMemo) {
  AppState state = state_with({{"tagged", ""}});
  const std::string id = id_of(state, "tagged");
  // Left pending on purpose: the tag save that follows must carry this text along instead of
  // writing the older body over it.
  type_in_memo(state, " and typed");
  state.tag_field = oskel::edit_model_from_str(" ##work ");
  kiv::app::on_tag_field_submit(state, requests);
  kiv::app::finish_note_writes(state);
  // The field is emptied once its tag is taken, ready for the next one.
  EXPECT_TRUE(state.tag_field.text.empty());
  EXPECT_EQ(on_disk(id).note.tags, std::vector<std::string>{"work"});
  EXPECT_EQ(on_disk(id).body, "tagged and typed");
  EXPECT_FALSE(state.toast);

  // A duplicate adds nothing but still records the edit.
  state.undo.reset();
  state.tag_field = oskel::edit_model_from_str("work");
  kiv::app::on_tag_field_submit(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.tags, std::vector<std::string>{"work"});
  ASSERT_TRUE(state.undo);
  EXPECT_EQ(state.undo->label, "Edited");
  // Only number signs add nothing but empty the field.
  state.tag_field = oskel::edit_model_from_str("##");
  kiv::app::on_tag_field_submit(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(state.tag_field.text.empty());

  // The suggestion is listed twice to show that accepting it removes both copies. The tag itself
  // is added once, after "work", and "x" remains for the dismiss step.
  change_note(state, id, [](kiv::core::Note& n) { n.suggested_tags = {"idea", "x", "idea"}; });
  kiv::app::on_suggested_tag_pressed(state, "idea", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.tags, (std::vector<std::string>{"work", "idea"}));
  EXPECT_EQ(on_disk(id).note.suggested_tags, std::vector<std::string>{"x"});
  kiv::app::on_dismiss_suggestions_pressed(state, requests);
  kiv::app::finish_note_writes(state);
  // Pressing the chip of a tag the note already has removes that tag.
  kiv::app::on_tag_chip_pressed(state, "work", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.tags, std::vector<std::string>{"idea"});
  EXPECT_TRUE(on_disk(id).note.suggested_tags.empty());

  // Undo puts back the note as it was before the last edit.
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.tags, (std::vector<std::string>{"work", "idea"}));
}

TEST_F(NoteDetailPartsTest, AFailedTagSaveSaysSoAndRecordsNoUndo) {
  AppState state = state_with({{"doomed", ""}});
  // The path is taken from the loaded record, which stays in the state after the file is gone.
  const fs::path file = vault.root / state.notes.front()->file_name;
  fs::remove(file);
  fs::create_directory(file);  // a folder where the note was: the write fails
  state.tag_field = oskel::edit_model_from_str("x");
  kiv::app::on_tag_field_submit(state, requests);
  kiv::app::finish_note_writes(state);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "That did not work. Nothing changed.");
  // Nothing was written, so there is no earlier state for an undo to restore.
  EXPECT_FALSE(state.undo);
}

// The meta row of the links and tags row, as texts with their labels.
std::vector<std::pair<std::string, std::string>> meta_texts(const AppState& state,
                                                            const std::string& id) {
  // Stays null when the id is not in the list, which the check below turns into a failure and an
  // empty result.
  const kiv::core::NoteRecord* record = nullptr;
  for (const auto& note : state.notes)
    if (note->note.id == id) record = note.get();
  // EXPECT with an early return, since gtest's ASSERT macros work only in functions that return
  // void.
  EXPECT_TRUE(record);
  if (!record) return {};
  const oskel::Element row = kiv::app::links_tags_row(state, *record, kiv::ui::Palette{});
  std::vector<std::pair<std::string, std::string>> texts;
  // A child without text still adds an entry with an empty string, so the size of the result is
  // the number of elements in the row.
  for (const oskel::Element& child : row.children.front().children)
    texts.emplace_back(child.text ? child.text->text : "", child.label_text.value_or(""));
  return texts;
}

TEST_F(NoteDetailPartsTest, TheMetaRowShowsTheCostOnlyWhenItReads) {
  AppState state = state_with({{"dictated", ""}});
  const std::string id = id_of(state, "dictated");
  // The baseline for the counts below: a readable cost adds one more element after the time.
  EXPECT_EQ(meta_texts(state, id).size(), 1u);  // the time alone

  change_note(state, id, [](kiv::core::Note& note) {
    // The entry is the root of the parsed document, a map with one key per step, as it would stand
    // under "cost" in the front matter.
    note.extra["cost"] = kiv::yaml::parse_documents(
                             "transcription: {model: whisper-1, cost: 0.0006}\n"
                             "cleanup: {model: gpt-5-mini, cost: 0.0012}\n")
                             ->front();
  });
  const auto texts = meta_texts(state, id);
  ASSERT_EQ(texts.size(), 2u);
  // The amount is the sum of the steps, 0.0006 + 0.0012. The label beside it lists them one by
  // one.
  EXPECT_EQ(texts[1].first, "· $0.0018");
  EXPECT_EQ(texts[1].second, "Transcription whisper-1 $0.0006\nCleanup gpt-5-mini $0.0012");

  // One step with a cost that is no number hides the whole entry, so the row falls back to the
  // time alone.
  change_note(state, id, [](kiv::core::Note& note) {
    note.extra["cost"] = kiv::yaml::parse_documents("cleanup: {model: m, cost: lots}\n")->front();
  });
  EXPECT_EQ(meta_texts(state, id).size(), 1u);
}

// Every text of an element tree, joined by newlines.
std::string tree_texts(const oskel::Element& element) {
  // A parent's text comes before its children's, and each text ends in a newline. A button with
  // the one text "Done" therefore reads "Done\n".
  std::string out = element.text ? element.text->text + "\n" : "";
  for (const oskel::Element& child : element.children) out += tree_texts(child);
  return out;
}

TEST_F(NoteDetailPartsTest, TheCardsFactsNameADueTimeUntilTheNoteIsDone) {
  AppState state = state_with({{"call the bank", ""}});
  const std::string id = id_of(state, "call the bank");
  // Builds the card anew on each call and looks the note up again, because change_note replaces
  // the records in the list.
  const auto card_texts = [&] {
    for (const auto& note : state.notes)
      if (note->note.id == id) return tree_texts(kiv::app::note_card(state, *note, {}));
    return std::string();
  };
  EXPECT_THAT(card_texts(), ::testing::Not(::testing::HasSubstr("Due ")));
  // Ahead of the real clock, so the reminder is still to come while the test runs.
  const auto in_an_hour = std::chrono::system_clock::now() + std::chrono::hours(1);
  change_note(state, id, [&](kiv::core::Note& note) {
    note.due = kiv::core::utc_timestamp_text(kiv::core::Instant(in_an_hour));
  });
  // The separator in front shows that the due time joins the facts already on the card.
  EXPECT_THAT(card_texts(), ::testing::HasSubstr(" \u00b7 Due "));
  // Only the done flag changes. The due time is still in the note, but the card stops naming it.
  change_note(state, id, [](kiv::core::Note& note) { note.done = true; });
  EXPECT_THAT(card_texts(), ::testing::Not(::testing::HasSubstr("Due ")));
}

TEST(ImageTileWidth, FollowsTheAspectWithinLimits) {
  // The width is 56 * w / h, held between 28 and 240: 300 x 200 gives 84, 1000 x 10 would give
  // 5600 and stops at 240, and 10 x 1000 would give 0.56 and is raised to 28. A height of 0 gives
  // the upper limit.
  const std::tuple<std::uint32_t, std::uint32_t, float> cases[] = {
      {1000, 10, 240}, {10, 1000, 28}, {300, 200, 84}, {10, 0, 240}, {56, 56, 56}};
  for (const auto& [w, h, width] : cases)
    EXPECT_FLOAT_EQ(kiv::app::image_tile_width(w, h), width) << w << "x" << h;
}

TEST_F(NoteDetailPartsTest, StripResolvesListedImagesAndRemovesEveryCopy) {
  AppState state = state_with({{"pictures", ""}});
  const std::string id = id_of(state, "pictures");
  write_png("a.png", 30, 20);
  // Four entries, of which two can be shown: the first names no file and the last leads out of the
  // vault.
  change_note(state, id, [](kiv::core::Note& n) {
    n.images = {"attachments/missing.png", "attachments/a.png", "attachments/a.png",
                "../outside.png"};
  });
  const auto images = kiv::app::resolved_strip_images(vault, state.notes.front()->note);
  ASSERT_EQ(images.size(), 2u);
  // Position counts the tiles that are shown, index is the place in the note's own list. The
  // missing file at index 0 gets no tile, so the first tile has position 0 and index 1.
  EXPECT_EQ(images[0].position, 0u);
  EXPECT_EQ(images[0].index, 1u);
  EXPECT_EQ(images[1].index, 2u);

  type_in_memo(state, " kept");
  // Removal goes by path and not by position, so both copies go at once. The two entries without a
  // tile stay in the note.
  kiv::app::remove_note_image(state, id, "attachments/a.png", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.images,
            (std::vector<std::string>{"attachments/missing.png", "../outside.png"}));
  EXPECT_EQ(on_disk(id).body, "pictures kept");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Updated images. Ctrl+Z to undo");
}

// The keys of an element tree, depth first.
std::vector<std::string> keys_of(const oskel::Element& element) {
  // Elements without a key add nothing and a parent comes before its children, so the list also
  // shows the order on screen.
  std::vector<std::string> out;
  if (element.key_text) out.push_back(*element.key_text);
  for (const oskel::Element& child : element.children)
    for (std::string& key : keys_of(child)) out.push_back(std::move(key));
  return out;
}

TEST_F(NoteDetailPartsTest, StripShowsOnlyWhatCanBeDrawnAndKeepsPositions) {
  AppState state = state_with({{"pictures", ""}});
  const std::string id = id_of(state, "pictures");
  const fs::path wide = write_png("wide.png", 300, 200);
  // A valid PNG. It counts as broken only once its thumbnail is marked as failed below.
  const fs::path broken = write_png("broken.png", 20, 20);
  change_note(state, id, [](kiv::core::Note& n) {
    n.images = {"attachments/wide.png", "attachments/broken.png"};
  });
  const kiv::ui::Palette palette{};
  // Rebuilds the strip on each call, so every check sees the current pool and thumbnail results.
  auto view = [&] {
    return keys_of(kiv::app::image_strip_view(state, *state.notes.front(), palette));
  };
  // Without the window's image pool nothing can be drawn: the pill.
  EXPECT_EQ(view(), std::vector<std::string>{"add-images"});

  // With a pool present the strip replaces the pill, even before any thumbnail is ready.
  state.image_pool = std::make_shared<kiv::app::ImagePool>([] {});
  // Both thumbnails are on their way: no tile yet, the add button ends the strip.
  EXPECT_EQ(view(), (std::vector<std::string>{"image-strip", "image-add"}));
  // The failure is recorded for the path together with the thumbnail size, 56, which is also the
  // height the tile widths are worked out from.
  kiv::app::mark_thumbnail_failed(state, {broken, 56});
  // The failed one keeps position 1 behind the pending one, with its remove
  // button only.
  EXPECT_EQ(view(),
            (std::vector<std::string>{"image-strip", "image-1", "image-remove-1", "image-add"}));
  // Widths come from the file's header, thumbnail or not.
  EXPECT_FLOAT_EQ(kiv::app::image_file_tile_width(state, wide), 84);
  // A file that cannot be read gets the width of a square tile.
  EXPECT_FLOAT_EQ(kiv::app::image_file_tile_width(state, folder.path() / "none.png"), 56);
}

// The element keyed `key` in a tree, depth first; null when none is.
const oskel::Element* keyed(const oskel::Element& element, std::string_view key) {
  // An element without a key never equals the one asked for. The result points into the tree
  // passed in, so callers keep the root in a local variable for as long as they use it.
  if (element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = keyed(child, key)) return found;
  return nullptr;
}

// Keys go by position: a tile's box jumps to its new picture's size instead
// of morphing, its corner buttons carry the origin the framework is given,
// and the strip fades out at an end with more beyond it.
TEST_F(NoteDetailPartsTest, StripTilesJumpToTheirBoxesAndTheStripFadesAtItsEnds) {
  AppState state = state_with({{"pictures", ""}});
  const std::string id = id_of(state, "pictures");
  const fs::path broken = write_png("broken.png", 20, 20);
  change_note(state, id, [](kiv::core::Note& n) { n.images = {"attachments/broken.png"}; });
  state.image_pool = std::make_shared<kiv::app::ImagePool>([] {});
  // A failed thumbnail gives its tile at once, so no image has to be loaded before the tile and
  // its remove button can be checked.
  kiv::app::mark_thumbnail_failed(state, {broken, 56});
  const oskel::Element strip =
      kiv::app::image_strip_view(state, *state.notes.front(), kiv::ui::Palette{});
  const oskel::Element* row = keyed(strip, "image-strip");
  // The extras are optional and dereferenced below, hence the ASSERT on both.
  ASSERT_TRUE(row && row->extras);
  EXPECT_FLOAT_EQ(row->extras->edge_fade, 24);
  EXPECT_EQ(row->extras->scroll_axes, oskel::ScrollAxes::horizontal);
  const oskel::Element* wrapper = keyed(strip, "image-0");
  ASSERT_TRUE(wrapper && wrapper->props);
  EXPECT_TRUE(wrapper->props->no_animation);
  const oskel::Element* remove = keyed(strip, "image-remove-0");
  ASSERT_TRUE(remove && remove->extras);
  EXPECT_EQ(remove->extras->origin, (oskel::Point{0, 1}));
}

// Where the note came from shows unless it was a plain capture, hovers only
// with somewhere to point at and presses only for a web address; four tag
// chips at most, then a count of the others.
TEST_F(NoteDetailPartsTest, TheLinksRowShowsItsSourceAndAtMostFourTagChips) {
  AppState state = state_with({{"row", ""}});
  // A copy to change freely: the row is built from the record it is given, so the cases need
  // neither a save nor a reload.
  kiv::core::NoteRecord record = *state.notes.front();
  const struct {
    const char *source, *url, *page;
    bool shown, keyed, pressable;
  } sources[] = {
      {"capture", "https://a.example", "", false, false, false},
      {"", "https://a.example", "", false, false, false},
      {"Safari", "", "", true, false, false},
      {"Safari", "https://a.example", "", true, true, true},
      {"Safari", "http://a.example", "", true, true, true},
      {"Safari", "ftp://a.example", "", true, true, false},
      {"Safari", "a.example", "", true, true, false},
      {"Safari", "", "A page", true, true, false},
  };
  for (const auto& c : sources) {
    // Names the case in failure messages, which would otherwise look alike for every round.
    SCOPED_TRACE(std::string(c.source) + " " + c.url + " " + c.page);
    record.note.source = c.source;
    record.note.url = c.url;
    record.note.page = c.page;
    const oskel::Element row = kiv::app::links_tags_row(state, record, kiv::ui::Palette{});
    const oskel::Element& meta = row.children.front();
    ASSERT_EQ(meta.children.size(), c.shown ? 3u : 1u);  // label, "·", time
    if (!c.shown) continue;
    const oskel::Element& label = meta.children[0];
    ASSERT_TRUE(label.text);
    EXPECT_EQ(label.text->text, "Safari");
    // The key is present only when there is something to hover for; the origin card uses the same
    // key as its anchor.
    EXPECT_EQ(label.key_text == "origin", c.keyed);
    EXPECT_EQ(label.props && label.props->on_hover_change, c.keyed);
    EXPECT_EQ(label.props && label.props->on_press, c.pressable);
  }

  // Past four tags the rest become a number: 5 tags give four chips and "+1", 9 give four and
  // "+5". The field's hint is the longer "Add tag" only while the note has no tags.
  const struct {
    std::size_t tags;
    std::size_t chips;
    std::string more, hint;
  } counts[] = {{0, 0, "", "Add tag"}, {4, 4, "", "Tag"}, {5, 4, "+1", "Tag"}, {9, 4, "+5", "Tag"}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.tags);
    record.note.tags.clear();
    for (std::size_t i = 0; i < c.tags; ++i) record.note.tags.push_back("t" + std::to_string(i));
    const oskel::Element row = kiv::app::links_tags_row(state, record, kiv::ui::Palette{});
    std::size_t chips = 0;
    std::string more;
    for (const oskel::Element& child : row.children) {
      // The dash matters: the input field in the same row is keyed "tag" and must not be counted
      // as a chip.
      if (child.key_text && child.key_text->starts_with("tag-")) ++chips;
      // The count has no key, so it is recognised by its shape: one child whose text starts with a
      // plus sign.
      if (!child.key_text && child.children.size() == 1 && child.children[0].text &&
          child.children[0].text->text.starts_with("+"))
        more = child.children[0].text->text;
    }
    EXPECT_EQ(chips, c.chips);
    EXPECT_EQ(more, c.more);
    const oskel::Element* field = keyed(row, "tag");
    ASSERT_TRUE(field && field->edit_binding);
    EXPECT_EQ(field->edit_binding->hint, c.hint);
  }
}

// The section chip takes the keyboard focus, so Tab reaches it.
TEST_F(NoteDetailPartsTest, TheSectionChipTakesTheKeyboardFocus) {
  AppState state = state_with({{"filed", ""}});
  const oskel::Element row =
      kiv::app::links_tags_row(state, *state.notes.front(), kiv::ui::Palette{});
  const oskel::Element* chip = keyed(row, "section-chip");
  // The callbacks are optional on an element, so their presence is checked before the flag is
  // read.
  ASSERT_TRUE(chip && chip->callbacks);
  EXPECT_TRUE(chip->callbacks->focus_flags.focusable);
}

TEST_F(NoteDetailPartsTest, TheOriginCardShowsWhereTheNoteCameFromAndPressesOnlyWebAddresses) {
  AppState state = state_with({{"clipped", ""}});
  const std::string id = id_of(state, "clipped");
  const auto card = [&] { return kiv::app::origin_card(state, kiv::ui::Palette{}); };
  // A page title without an address, so the card has one line and nothing to press.
  change_note(state, id, [](kiv::core::Note& note) { note.page = "A page"; });
  kiv::app::select_note(state, id);
  // Having something to show is not enough; the card waits for a hover.
  EXPECT_FALSE(card());
  state.origin_hovered = true;
  {
    const auto shown = card();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->children.size(), 1u);
    EXPECT_EQ(shown->children[0].text->text, "A page");
    EXPECT_FALSE(shown->children[0].props && shown->children[0].props->on_press);
    // The card is placed relative to the element with this key, the source label in the links row.
    ASSERT_TRUE(shown->extras && shown->extras->anchor);
    EXPECT_EQ(shown->extras->anchor->anchor_key, "origin");
  }
  // Moving onto the card keeps it while the label's leave comes in.
  state.origin_hovered = false;
  // Either flag alone keeps the card up. Without the second one it would vanish while the pointer
  // is on its way from the label.
  state.origin_card_hovered = true;
  EXPECT_TRUE(card());

  const struct {
    std::string url;
    bool pressable;
  } urls[] = {{"https://example.com/a", true},
              {"http://example.com", true},
              {"HTTPS://example.com", false},
              {"ftp://example.com", false},
              {"example.com/a", false}};
  for (const auto& c : urls) {
    // The page title is cleared so that the address is the card's only line and can be read as
    // child 0.
    change_note(state, id, [&](kiv::core::Note& note) {
      note.page.clear();
      note.url = c.url;
    });
    const auto shown = card();
    ASSERT_TRUE(shown) << c.url;
    ASSERT_EQ(shown->children.size(), 1u) << c.url;
    const oskel::Element& url = shown->children[0];
    EXPECT_EQ(url.text->text, c.url);
    EXPECT_EQ(url.props && url.props->on_press, c.pressable) << c.url;
  }

  // Both flags set, but no note open: nothing.
  state.origin_hovered = true;
  state.selected_id.reset();
  EXPECT_FALSE(card());
}

// Laid out in a window: the card floats below the label at the height of
// its two lines, and the panes keep their width while it shows.
TEST_F(NoteDetailPartsTest, TheOriginCardFloatsBelowItsLabelAtItsOwnHeight) {
  AppState state = state_with({{"clipped", ""}});
  const std::string id = id_of(state, "clipped");
  change_note(state, id, [](kiv::core::Note& note) {
    note.source = "Safari";
    note.page = "Garden notes";
    note.url = "https://example.com/garden";
  });
  kiv::app::select_note(state, id);
  // The state is moved into the frames here, so later changes go through frames->state().
  auto frames =
      oskel::make_runtime_frames<AppState>("Inter", std::move(state), &kiv::app::main_window_view);
  frames->window_resized(1.0f, 1100.0f, 700.0f);
  const auto lay_out = [&] {
    // The test changes the state directly and not through an event, so it marks the tree dirty
    // itself before asking for a frame.
    frames->runtime_core()->tree.dirty = 1;
    frames->set_frame_instant(std::chrono::steady_clock::now());
    frames->frame_tick(0, 1.0 / 60.0);
  };
  // Finds a laid-out element by key and returns a copy of its rectangle, which stays valid after
  // the next layout.
  const auto rect = [&](std::string_view key) -> std::optional<std::array<float, 4>> {
    const oskel::WindowRuntimeCore& core = *frames->runtime_core();
    // Only the live part of the node array is searched, since entries past live_node_count do not
    // belong to the current tree; nodes marked as taken are passed over as well.
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key)
        return core.tree.nodes[i].window_rect;
    return std::nullopt;
  };
  lay_out();
  // Measured before the hover, to be compared with the same pane once the card shows.
  const auto panes = rect("panes");
  ASSERT_TRUE(panes);
  EXPECT_FALSE(rect("origin-card"));
  frames->state().origin_hovered = true;
  lay_out();
  const auto label = rect("origin");
  const auto card = rect("origin-card");
  ASSERT_TRUE(label && card);
  // If the card took part in the normal layout, the panes would give up room to it; equal
  // rectangles show that it floats.
  EXPECT_EQ(rect("panes"), panes);
  // A rectangle is left, top, right, bottom. The card lines up with the label's left edge and
  // starts 6 below its bottom edge.
  EXPECT_NEAR((*card)[0], (*label)[0], 0.01f);
  EXPECT_NEAR((*card)[1], (*label)[3] + 6, 0.01f);
  EXPECT_NEAR((*card)[2] - (*card)[0], 256, 0.01f);
  // Padding 10, a 16-point line, a gap of 4, a 15-point line, padding 10.
  EXPECT_NEAR((*card)[3] - (*card)[1], 55, 0.5f);
}

// The send button and its menu half are one split button on screen: the
// menu half's border lies over the send half's right border.
TEST_F(NoteDetailPartsTest, TheSendButtonsTwoHalvesTouch) {
  // One frame is enough here, as nothing changes after the layout.
  auto frames = oskel::make_runtime_frames<AppState>("Inter", state_with({{"send me", ""}}),
                                                     &kiv::app::main_window_view);
  frames->window_resized(1.0f, 1100.0f, 700.0f);
  frames->runtime_core()->tree.dirty = 1;
  frames->set_frame_instant(std::chrono::steady_clock::now());
  frames->frame_tick(0, 1.0 / 60.0);
  const auto rect = [&](std::string_view key) -> std::optional<std::array<float, 4>> {
    const oskel::WindowRuntimeCore& core = *frames->runtime_core();
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key)
        return core.tree.nodes[i].window_rect;
    return std::nullopt;
  };
  const auto send = rect("send-ai");
  const auto more = rect("send-ai-more");
  ASSERT_TRUE(send && more);
  // The menu half starts 1 before the send half ends, so their two borders fall on the same line
  // instead of showing side by side.
  EXPECT_NEAR((*more)[0], (*send)[2] - 1, 0.01f);
  EXPECT_NEAR((*more)[1], (*send)[1], 0.01f);
}

TEST(StripDropSlot, LandsOnTheFurthestCentrePassed) {
  // Centres at 28, 90 and 162 (tiles 56, 56 and 76 wide, 6 apart).
  const std::vector<float> widths{56, 56, 76};
  // The tile's own centre plus the offset decides. From slot 0, 28 + 61 = 89 falls short of 90 and
  // stays, while 28 + 63 = 91 takes slot 1. From slot 2, 162 - 71 = 91 stays and 162 - 73 = 89
  // moves to slot 1. An offset that is not a number, or a slot beyond the widths, gives the slot
  // back unchanged.
  const std::tuple<std::size_t, float, std::size_t> cases[] = {
      {0, 61, 0},  {0, 63, 1},   {0, 140, 2}, {0, -500, 0}, {2, -71, 2},
      {2, -73, 1}, {2, -140, 0}, {1, 0, 1},   {1, NAN, 1},  {5, 80, 5},
  };
  for (const auto& [slot, offset, target] : cases)
    EXPECT_EQ(kiv::app::strip_drop_slot(widths, slot, offset), target) << slot << " " << offset;
}

TEST_F(NoteDetailPartsTest, DraggingATileReordersOrOpensButACancelDoesNeither) {
  AppState state = state_with({{"pictures", ""}});
  const std::string id = id_of(state, "pictures");
  for (const char* name : {"a.png", "b.png", "c.png"}) write_png(name, 20, 20);
  // The second entry has no file and so no tile. That makes slots and list indexes differ, which
  // the reorder has to translate between.
  const std::vector<std::string> listed{"attachments/a.png", "attachments/gone.png",
                                        "attachments/b.png", "attachments/c.png"};
  change_note(state, id, [&](kiv::core::Note& n) { n.images = listed; });
  // Slots 0, 1, 2 hold the images at indexes 0, 2, 3.
  const kiv::app::TileDrag first{
      id, std::make_shared<const std::vector<float>>(3, 56.0f),
      std::make_shared<const std::vector<std::size_t>>(std::vector<std::size_t>{0, 2, 3}), 0, 0};
  using oskel::DragPhase;
  kiv::app::image_tile_drag(state, first, DragPhase::down, 0, false, requests);
  kiv::app::finish_note_writes(state);
  // A move only records how far the tile has travelled, for the view to draw. The note is not
  // changed before the release.
  kiv::app::image_tile_drag(state, first, DragPhase::move, 70, false, requests);
  kiv::app::finish_note_writes(state);
  ASSERT_TRUE(state.image_drag);
  EXPECT_EQ(state.image_drag->position, 0u);
  EXPECT_EQ(state.image_drag->offset, 70);

  // The offset of 200 would reach the last slot, so it is the cancel flag alone that prevents a
  // reorder.
  kiv::app::image_tile_drag(state, first, DragPhase::up, 200, true, requests);  // cancelled
  EXPECT_FALSE(state.image_drag);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.images, listed);
  // An offset of 3 is too small for a drag, so the list keeps its order.
  kiv::app::image_tile_drag(state, first, DragPhase::up, 3, false, requests);  // a click
  EXPECT_EQ(on_disk(id).note.images, listed);
  kiv::app::finish_note_writes(state);

  type_in_memo(state, " kept");
  // 28 + 70 = 98 passes the second centre at 90 but not the third at 152, so the tile lands in
  // slot 1, which is index 2 in the note. "a.png" therefore goes behind "b.png", and the entry
  // without a file keeps its place before them.
  kiv::app::image_tile_drag(state, first, DragPhase::up, 70, false, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.images,
            (std::vector<std::string>{"attachments/gone.png", "attachments/b.png",
                                      "attachments/a.png", "attachments/c.png"}));
  EXPECT_EQ(on_disk(id).body, "pictures kept");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Updated images. Ctrl+Z to undo");
  // The whole reorder is one undo step.
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(id).note.images, listed);
}

TEST_F(NoteDetailPartsTest, BodyLinkedImagesCountAsImages) {
  AppState state = state_with(
      {{"see ![shot](attachments/b.png) and ![web](https://x/y.png)", ""}, {"plain", ""}});
  // Written after the notes were loaded and still found below, so the link is matched to its file
  // when asked and not at load time.
  write_png("b.png", 10, 10);
  // Looks the record up again on each call, because the list entry is replaced further down and an
  // earlier reference would show the old record.
  auto record = [&](std::string_view prefix) -> const kiv::core::NoteRecord& {
    for (const auto& note : state.notes)
      if (note->body.starts_with(prefix)) return *note;
    return *state.notes.front();
  };
  // The web image in the same body is not counted; only a link to a file in the vault gives a
  // path.
  EXPECT_EQ(kiv::app::inline_image_paths(vault, record("see")),
            std::vector<fs::path>{vault.root / "attachments/b.png"});
  EXPECT_TRUE(kiv::app::note_has_images(vault, record("see")));
  EXPECT_FALSE(kiv::app::note_has_images(vault, record("plain")));

  // The state keeps a listed note's links from one view to the next, and a
  // record saved anew is searched again.
  EXPECT_TRUE(kiv::app::note_has_images(state, record("see")));
  // Asking about another note in between shows that the answers are kept per note.
  EXPECT_FALSE(kiv::app::note_has_images(state, record("plain")));
  EXPECT_TRUE(kiv::app::note_has_images(state, record("see")));
  // A new record object with the same id. The loaded one is not changed in place, so what is
  // remembered for it must not be used for its successor.
  auto saved = std::make_shared<kiv::core::NoteRecord>(record("see"));
  saved->body = "see nothing";
  for (kiv::core::NoteRef& note : state.notes)
    if (note->body.starts_with("see ![")) note = saved;
  EXPECT_FALSE(kiv::app::note_has_images(state, record("see")));
}

// The card holds its parts in order, keeps its width while the window
// widens for it, and takes the accent stroke and the hint while files hover.
TEST_F(NoteDetailPartsTest, TheCardStacksItsPartsAndShowsTheDropHintWhileHovered) {
  AppState state = state_with({{"Buy milk.", ""}});
  // Said again apart from white space: nothing new, so no transcript.
  change_note(state, id_of(state, "Buy milk."),
              [](kiv::core::Note& n) { n.transcript = "\n Buy milk. "; });
  // A named palette, since the border and the pill are compared with its accent colour below.
  const kiv::ui::Palette palette = kiv::ui::palette_by_theme_name("paper", "amber", false, 50);
  const auto card = [&] {
    return kiv::app::note_detail_view(state, *kiv::app::detail_note(state), false, palette);
  };
  // Unpacks the element's compact style to read its minimum width.
  const auto min_width = [](const oskel::Element& e) {
    return oskel::layout_style_expand(e.style).min_size.width.value;
  };
  oskel::Element view = card();
  // The number of children does not depend on the note: a missing transcript or image strip leaves
  // an empty group, so each part keeps its index.
  ASSERT_EQ(view.children.size(), 8u);
  EXPECT_EQ(view.children[0].key_text, std::optional<std::string>("editor-toolbar"));
  EXPECT_NE(keyed(view.children[2], "section-chip"), nullptr);
  EXPECT_EQ(view.children[3].key_text, std::optional<std::string>("recordings"));
  EXPECT_TRUE(view.children[4].children.empty());  // the transcript's place
  EXPECT_TRUE(view.children[5].children.empty());  // no images: an empty group
  EXPECT_NE(keyed(view.children[6], "memo"), nullptr);
  EXPECT_NE(keyed(view.children[7], "editor-footer"), nullptr);
  EXPECT_EQ(min_width(view), 280);
  EXPECT_NE(view.border_color, palette.accent);

  // While this is set the card asks for 390 instead of 280; clearing it brings the smaller minimum
  // back.
  state.expand_at = kiv::app::Instant::clock::now();
  EXPECT_EQ(min_width(card()), 390);
  state.expand_at.reset();

  // The hint is added as a ninth child at the end, so the eight parts before it keep their places.
  state.drop_target = "well";
  view = card();
  ASSERT_EQ(view.children.size(), 9u);
  EXPECT_EQ(view.border_color, palette.accent);
  EXPECT_EQ(view.border_width, 1);
  const oskel::Element& pill = view.children.back();
  ASSERT_EQ(pill.children.size(), 1u);
  ASSERT_TRUE(pill.children[0].text);
  EXPECT_EQ(pill.children[0].text->text, "Drop to add to this kiv");
  EXPECT_EQ(pill.background_color, palette.accent);
}

TEST_F(NoteDetailPartsTest, ReminderMenuAndChoices) {
  AppState state = state_with({{"remind me", ""}});
  const std::string id = id_of(state, "remind me");
  // The evening preset depends on the hour; the others always have a time.
  const auto now = kiv::core::Instant(std::chrono::system_clock::now());
  // Lists the ids in order, with "-" for whatever is not a plain item, so the place of a separator
  // can be checked.
  auto ids = [](const oskel::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items)
      if (auto* entry = std::get_if<oskel::PopupMenuItem::Item>(&item.value))
        out.push_back(entry->id);
      else
        out.push_back("-");
    return out;
  };
  const auto without = ids(kiv::app::reminder_menu(*state.notes.front(), now, state.language));
  // A superset and not an exact list, because the evening entry may be missing, depending on the
  // hour at which the test runs.
  EXPECT_THAT(without, ::testing::IsSupersetOf({"remind:hour", "remind:tomorrow", "remind:week"}));
  EXPECT_THAT(without, ::testing::Not(::testing::Contains("remind:clear")));

  kiv::app::handle_remind_menu_item(state, "remind:", requests);  // too short: nothing
  // The right choice under the wrong prefix is ignored just like the prefix without a choice.
  kiv::app::handle_remind_menu_item(state, "other:hour", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(on_disk(id).note.due.empty());
  kiv::app::handle_remind_menu_item(state, "remind:hour", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_FALSE(on_disk(id).note.due.empty());
  const auto with = ids(kiv::app::reminder_menu(*state.notes.front(), now, state.language));
  ASSERT_GE(with.size(), 2u);
  // A note with a due time gets a separator and the clear entry at the end of the menu.
  EXPECT_EQ(with[with.size() - 2], "-");
  EXPECT_EQ(with.back(), "remind:clear");
  // Clearing empties the field instead of storing a time that has passed.
  kiv::app::handle_remind_menu_item(state, "remind:clear", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(on_disk(id).note.due.empty());
}

// Unlike the lambda in the reminder test, this skips separators and submenus, so the expected
// lists name the plain items alone.
std::vector<std::string> menu_ids(const oskel::PopupMenu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items)
    if (auto* entry = std::get_if<oskel::PopupMenuItem::Item>(&item.value))
      out.push_back(entry->id);
  return out;
}
// Looks at the top level only and does not enter submenus. "<absent>" lets a test state that an
// entry must not be there.
std::string menu_title(const oskel::PopupMenu& menu, std::string_view id) {
  for (const auto& item : menu.items)
    if (auto* entry = std::get_if<oskel::PopupMenuItem::Item>(&item.value);
        entry && entry->id == id)
      return entry->title;
  return "<absent>";
}

TEST_F(NoteDetailPartsTest, SectionMenuActsOnTheSectionInTheShownView) {
  // The first note is the open one, which matters for the memo check at the end.
  AppState state = state_with({{"one", "Work"}, {"two", "Work"}, {"away", "Work"}, {"else", ""}});
  const std::string one = id_of(state, "one"), two = id_of(state, "two"),
                    away = id_of(state, "away");
  change_note(state, away, [](kiv::core::Note& n) { n.archived = true; });
  change_note(state, one, [](kiv::core::Note& n) { n.done = true; });

  // Keeps the section's notes as they are listed now. The same snapshot is used again at the end,
  // after the notes and the view have changed.
  auto inbox = kiv::app::section_menu_snapshot(state, "Work");
  EXPECT_EQ(inbox.notes.size(), 2u);  // the archived note is in the other view
  auto menu = kiv::app::section_menu(inbox, state.language);
  EXPECT_EQ(menu_ids(menu),
            (std::vector<std::string>{"use", "rename", "select", "copy-list", "copy-prompt", "done",
                                      "archive", "merge", "dissolve"}));
  // One note is done and the other open. A mixed section offers to finish the rest, and only one
  // that is done throughout offers to reopen.
  EXPECT_EQ(menu_title(menu, "done"), "Mark Section as Done");
  kiv::app::handle_section_menu(state, inbox, "done", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(on_disk(two).note.done);
  EXPECT_EQ(menu_title(kiv::app::section_menu(kiv::app::section_menu_snapshot(state, "Work"),
                                              state.language),
                       "done"),
            "Reopen Section");

  // In the archive view the one archived note: restore, and no merge.
  state.show_archive = true;
  auto archive = kiv::app::section_menu_snapshot(state, "Work");
  menu = kiv::app::section_menu(archive, state.language);
  EXPECT_EQ(menu_title(menu, "archive"), "Restore Section");
  EXPECT_EQ(menu_title(menu, "merge"), "<absent>");
  // Choosing "use" in the archive also leaves the archive view, where the composer's section would
  // be of no use for the notes shown.
  kiv::app::handle_section_menu(state, archive, "use", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_FALSE(state.show_archive);
  EXPECT_EQ(state.section_field.text, "Work");

  // Removing the section keeps its notes, archived ones too, and empties
  // the composer's section; a pending memo edit is kept.
  type_in_memo(state, " more");
  // The snapshot lists two notes, yet the archived third one loses its section as well: removing a
  // section reaches beyond the view it was chosen in.
  kiv::app::handle_section_menu(state, inbox, "dissolve", requests);
  kiv::app::finish_note_writes(state);
  for (const std::string& id : {one, two, away}) EXPECT_EQ(on_disk(id).note.section, "") << id;
  EXPECT_TRUE(state.section_field.text.empty());
  // The open note is among those rewritten, so the text typed just before must be saved with it.
  EXPECT_EQ(on_disk(one).body, "one more");
}

TEST_F(NoteDetailPartsTest, SectionMenuRenameAndSelect) {
  AppState state = state_with({{"first", "Home"}, {"second", "Home"}, {"third", "Home"}});
  // Pinned, the note last in the vault's order is listed first.
  const std::string last = state.notes.back()->note.id;
  // Without the pin the list order would equal the vault's order, and the check on the marks could
  // not tell the two apart.
  kiv::app::set_note_flag(state, {last}, kiv::app::NoteFlag::pin, true, requests);
  kiv::app::finish_note_writes(state);
  const std::vector<std::string> listed = kiv::app::visible_note_ids(state);
  ASSERT_EQ(listed.size(), 3u);
  ASSERT_EQ(listed.front(), last);
  // Opening the last listed note makes it visible that "select" moves on to the first.
  kiv::app::select_note(state, listed.back());
  auto snapshot = kiv::app::section_menu_snapshot(state, "Home");
  kiv::app::handle_section_menu(state, snapshot, "select", requests);
  EXPECT_EQ(state.marked_ids, listed);  // in the order the list shows them
  EXPECT_EQ(state.selected_id, listed.front());
  kiv::app::handle_section_menu(state, snapshot, "rename", requests);
  // Renaming happens in the composer, so the open note is closed and the present name is put in
  // for editing.
  EXPECT_FALSE(state.selected_id);
  EXPECT_EQ(state.renaming_section, "Home");
  EXPECT_EQ(state.composer.text, "Home");
  // The caret stands at the end, behind the four letters of "Home".
  EXPECT_EQ(state.composer.caret, 4u);
}

TEST_F(NoteDetailPartsTest, BulkCopyAsListMatchesTheCopyButtonAndPromptSaysSo) {
  AppState state = state_with({{"alpha", ""}, {"beta", ""}});
  state.marked_ids = {id_of(state, "alpha"), id_of(state, "beta")};
  // The plain list has one dash item per marked note.
  kiv::app::on_bulk_copy_chosen(state, "list", requests);
  ASSERT_TRUE(requests.clipboard_write);
  const std::string list(requests.clipboard_write->text.reveal());
  EXPECT_THAT(list, ::testing::HasSubstr("- alpha"));
  EXPECT_THAT(list, ::testing::HasSubstr("- beta"));
  kiv::app::on_bulk_copy_chosen(state, "prompt", requests);
  // The prompt form keeps the notes as separate blocks with a rule between them instead of list
  // items.
  EXPECT_THAT(std::string(requests.clipboard_write->text.reveal()),
              ::testing::HasSubstr("\n\n---\n\n"));
  EXPECT_EQ(state.toast->text, "Copied as prompt");
  // Emptied first, so that a write after the unknown choice would be noticed.
  requests.clipboard_write.reset();
  kiv::app::on_bulk_copy_chosen(state, "other", requests);
  EXPECT_FALSE(requests.clipboard_write);
}

// Presses the element keyed `key` under `root` as the framework does.
void press_keyed(const oskel::Element& root, std::string_view key, AppState& state,
                 oskel::WindowRequests& requests) {
  const oskel::Element* element = keyed(root, key);
  // Stops the helper if there is no press handler, as the call below would have nothing to run.
  // The key in the message tells which press it was.
  ASSERT_TRUE(element && element->props && element->props->on_press) << key;
  // A handler reaches the state through the access object and the window requests through the
  // context. Both are locals that refer to the caller's objects and last for this one press.
  oskel::HandlerContext context;
  context.requests = &requests;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state);
  access.context = &context;
  element->props->on_press(access, context, oskel::Point{});
}

TEST_F(NoteDetailPartsTest, TheBulkBarsLabelsFollowTheMarkedNotesAndMergeNeedsTwoOfThem) {
  AppState state = state_with({{"alpha", ""}, {"beta", ""}, {"gamma", ""}});
  const std::string a = id_of(state, "alpha"), b = id_of(state, "beta"), c = id_of(state, "gamma");
  // Builds the bar from the present state on each call, since its labels are worked out from the
  // marked notes.
  const auto bar = [&] { return kiv::app::bulk_action_bar(state, kiv::ui::Palette{}); };
  const auto label = [&](std::string_view key) {
    // Held in a local, because keyed() returns a pointer into this tree.
    const oskel::Element root = bar();
    const oskel::Element* element = keyed(root, key);
    return element ? tree_texts(*element) : std::string("<absent>");
  };
  const auto merge_pressable = [&] {
    const oskel::Element root = bar();
    const oskel::Element* merge = keyed(root, "bulk-merge");
    EXPECT_TRUE(merge);
    if (!merge) return false;
    const bool pressable = merge->props && merge->props->on_press;
    // A merge that cannot be pressed has no handler and is drawn at half opacity; the two must go
    // together.
    EXPECT_EQ(merge->opacity_value, pressable ? 1.0f : 0.5f);
    return pressable;
  };

  // Marked ids that name no loaded note count for nothing.
  state.marked_ids = {a};
  EXPECT_FALSE(merge_pressable());
  // Two ids are marked, but one names no loaded note, which leaves a single note and nothing to
  // merge.
  state.marked_ids = {a, "no-such-note"};
  EXPECT_FALSE(merge_pressable());
  // With no loaded note among the marks there is none that is still open or unarchived, so both
  // buttons show their reverse label.
  state.marked_ids = {"no-such-note"};
  EXPECT_EQ(label("bulk-done"), "Reopen\n");
  EXPECT_EQ(label("bulk-archive"), "Restore\n");

  // Done and open notes together read "Done"; one press makes them all
  // done, and the button turns to "Reopen".
  change_note(state, a, [](kiv::core::Note& note) { note.done = true; });
  state.marked_ids = {a, b};
  EXPECT_EQ(label("bulk-done"), "Done\n");
  press_keyed(bar(), "bulk-done", state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(on_disk(a).note.done);
  // The note that was already done stays done; the press sets the flag for all and does not flip
  // it note by note.
  EXPECT_TRUE(on_disk(b).note.done);
  EXPECT_EQ(label("bulk-done"), "Reopen\n");
  EXPECT_THAT(state.toast->text, ::testing::StartsWith("Done. "));

  change_note(state, c, [](kiv::core::Note& note) { note.archived = true; });
  state.marked_ids = {c};
  EXPECT_EQ(label("bulk-archive"), "Restore\n");
  // One archived and one not: as with "Done", the mixed case offers the forward action.
  state.marked_ids = {c, b};
  EXPECT_EQ(label("bulk-archive"), "Archive\n");

  // Two loaded notes merge into one, which opens; the marks go.
  state.marked_ids = {a, b};
  ASSERT_TRUE(merge_pressable());
  press_keyed(bar(), "bulk-merge", state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(state.marked_ids.empty());
  EXPECT_THAT(state.toast->text, ::testing::StartsWith("Merged. "));
  // The merged note is a state change the user sees at once, so its id is read from the selection
  // and not from the old ids.
  ASSERT_TRUE(state.selected_id);
  EXPECT_THAT(on_disk(*state.selected_id).body,
              ::testing::AllOf(::testing::HasSubstr("alpha"), ::testing::HasSubstr("beta")));
}

TEST_F(NoteDetailPartsTest, ClearingTheMarksBringsBackTheComposerWithItsText) {
  AppState state = state_with({{"alpha", ""}, {"beta", ""}});
  // Typed before the marks are set, so the text has to outlive the time in which the composer is
  // not in the view.
  oskel::edit_replace_selection(state.composer, "half a thought");
  state.marked_ids = {id_of(state, "alpha"), id_of(state, "beta")};
  oskel::Cx cx;
  const oskel::Element marked =
      kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
  // The bar takes the composer's place; the two are not shown together.
  ASSERT_TRUE(keyed(marked, "bulk-bar"));
  EXPECT_FALSE(keyed(marked, "composer"));
  press_keyed(marked, "bulk-clear", state, requests);
  EXPECT_TRUE(state.marked_ids.empty());
  const oskel::Element cleared =
      kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
  EXPECT_FALSE(keyed(cleared, "bulk-bar"));
  ASSERT_TRUE(keyed(cleared, "composer"));
  EXPECT_EQ(state.composer.text, "half a thought");
}

// Returns the ids inside the submenu with this title. A menu without it gives "<absent>", which
// differs from a submenu that has no items.
std::vector<std::string> submenu_ids(const oskel::PopupMenu& menu, std::string_view title) {
  for (const auto& item : menu.items)
    if (auto* sub = std::get_if<oskel::PopupMenuItem::Submenu>(&item.value);
        sub && sub->title == title)
      return menu_ids(*sub->menu);
  return {"<absent>"};
}

TEST_F(NoteDetailPartsTest, SelectionMenuSingleAndMultiModes) {
  AppState state = state_with({{"a", "Work"}, {"b", ""}, {"c", ""}});
  const std::string a = id_of(state, "a"), b = id_of(state, "b"), c = id_of(state, "c");

  // Single: the pressed note opens; its own labels, reminders and edit.
  auto single = kiv::app::selection_menu(state, b, {});
  EXPECT_EQ(state.selected_id, b);
  EXPECT_EQ(menu_ids(single), (std::vector<std::string>{"copy", "reveal", "mark", "done", "pin",
                                                        "archive", "delete", "edit"}));
  EXPECT_EQ(menu_title(single, "done"), "Mark as Done");
  // The inbox is the entry with nothing behind the colon, matching its empty section name.
  EXPECT_EQ(submenu_ids(single, "Move to Section"),
            (std::vector<std::string>{"section:", "section:Work"}));
  EXPECT_NE(submenu_ids(single, "Remind Me"), std::vector<std::string>{"<absent>"});

  // Multi: two marked notes, the pressed one among them; labels for all.
  state.marked_ids = {b, c};
  kiv::core::AgentTarget agent;
  agent.id = "claude";
  agent.name = "Claude";
  auto multi = kiv::app::selection_menu(state, c, {agent});
  EXPECT_EQ(state.selected_id, b);  // not reopened
  EXPECT_EQ(menu_title(multi, "copy-list"), "Copy Selected as List");
  EXPECT_EQ(menu_title(multi, "merge"), "Merge Selected");
  EXPECT_EQ(menu_title(multi, "done"), "Mark Selected as Done");
  // The entry's id is the prefix followed by the agent's id, not its display name.
  EXPECT_EQ(submenu_ids(multi, "Send to"), std::vector<std::string>{"send:claude"});
  EXPECT_EQ(menu_title(multi, "edit"), "<absent>");
  // "Copy as" copies the open note, which a multi-mode press leaves open.
  kiv::app::on_selection_menu_choice(state, c, "copy-ref", requests);
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal(), "@" + on_disk(b).file_name);
  // Applies to both marked notes although only "c" was pressed. "a" has been in "Work" since the
  // start.
  kiv::app::on_selection_menu_choice(state, c, "section:Work", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(on_disk(b).note.section, "Work");
  EXPECT_EQ(on_disk(c).note.section, "Work");
  EXPECT_EQ(on_disk(a).note.section, "Work");
  // "c" is marked already, so this takes its mark away and leaves the other.
  kiv::app::on_selection_menu_choice(state, c, "mark", requests);
  kiv::app::finish_note_writes(state);
  EXPECT_EQ(state.marked_ids, std::vector<std::string>{b});
}

TEST_F(NoteDetailPartsTest, TheCardRefusesOnlyFilesAlreadyInTheAttachments) {
  const fs::path inside = write_png("x.png", 2, 2);
  const fs::path outside = folder.path() / "outside.png";
  fs::copy_file(inside, outside);
  // The link lies outside the vault but leads into its attachments folder, so a path through it
  // looks foreign and is not.
  fs::create_directory_symlink(vault.root / "attachments", folder.path() / "link");
  // What counts is where a path leads, not how it is spelled: the link and the detour through ".."
  // both end at the same stored file and are refused.
  const std::pair<fs::path, bool> cases[] = {
      {inside, false},
      {folder.path() / "link/x.png", false},  // a symbolic link into the folder
      {vault.root / "attachments/../attachments/x.png", false},
      {outside, true},
      {folder.path() / "missing.png", true},  // unresolvable: offered
  };
  // Asked of the card itself, as a drag over it asks.
  AppState state = state_with({{"card", ""}});
  const oskel::Element card =
      kiv::app::note_detail_view(state, *kiv::app::detail_note(state), false, kiv::ui::Palette{});
  // The callback sits behind three optional layers, and all are checked before it is called.
  ASSERT_TRUE(card.props && card.props->drop_target && card.props->drop_target->accepts);
  for (const auto& [path, offered] : cases)
    EXPECT_EQ(card.props->drop_target->accepts(path.string()), offered) << path;
}

// The hold hint shows the first chord only, a lone modifier by its name.
TEST(CaptureHoldLabel, ShowsTheFirstChordWithTheDesktopsModifierNames) {
  // Names are matched in any case, "Control" and "Option" turn into "Ctrl" and "Alt", and the plus
  // signs become spaces. Shift appears as a symbol. Without a chord the word "hold" stands alone,
  // with no space after it.
  const std::pair<kiv::keys::ChordList, std::string> cases[] = {
      {{"Control+Option+V"}, "hold Ctrl Alt V"},
      {{"Alt"}, "hold Alt"},
      {{"SHIFT"}, "hold \u21e7"},
      {{"Control+D", "Alt+D"}, "hold Ctrl D"},
      {{"Super+V"}, "hold Super V"},
      {{}, "hold"},
  };
  for (const auto& [chords, label] : cases)
    EXPECT_EQ(kiv::app::capture_hold_label(chords, kiv::i18n::kEnglish), label) << label;
}

}  // namespace
