/*
 * Checks the command palette's rows and the steps of its highlight on values built in memory, with
 * no window or vault. Most tests fill a PaletteInputs, pass it to build_palette_entries and
 * compare the ids, order, disabled marks and shortcuts that come back. A test may build again
 * after changing a few fields, so its later expectations rest on what was set earlier. The last
 * test hands palette_move_selection a made-up list instead.
 */
#include "kiv-app/palette_entries.h"

#include <gtest/gtest.h>

#include <memory>

namespace kiv::app {
namespace {

core::NoteRef note(std::string id, std::string created, std::string body, bool archived = false,
                   std::vector<std::string> tags = {}) {
  auto record = std::make_shared<core::NoteRecord>();
  record->note.id = std::move(id);
  record->note.created = std::move(created);
  record->note.archived = archived;
  record->note.tags = std::move(tags);
  record->body = std::move(body);
  return record;
}

// "id" per row, "!" after a disabled one, "[shortcut]" when it has one.
std::string describe(const std::vector<PaletteRow>& rows) {
  std::string out;
  for (const PaletteRow& row : rows) {
    if (!out.empty()) out += ' ';
    out += row.entry.id + (row.disabled ? "!" : "");
    if (!row.shortcut.empty()) out += "[" + row.shortcut + "]";
  }
  return out;
}

// The expected strings name send:claude-code and send:codex, so these must be the first two agent
// targets, in that order.
const std::vector<core::AgentTarget> kAgents(core::agent_targets().begin(),
                                             core::agent_targets().begin() + 2);

TEST(PaletteEntries, SelectionDecidesWhatIsEnabled) {
  PaletteInputs inputs;
  inputs.agents = kAgents;
  // With no note selected the send rows are left out altogether, while the copy rows, merge and
  // summarize stay in the list as disabled.
  EXPECT_EQ(describe(build_palette_entries(inputs)),
            "settings cheatsheet copy-list! copy-prompt! merge! select-all! open-vault draw "
            "annotate voice dictate transcribe-file summarize!");
  // One selected note is enough to copy and send but not to merge. What enables select-all is the
  // count of listed notes.
  inputs.selected_notes = 1;
  inputs.listed_notes = 3;
  EXPECT_EQ(describe(build_palette_entries(inputs)),
            "settings cheatsheet copy-list copy-prompt send:claude-code send:codex merge! "
            "select-all open-vault draw annotate voice dictate transcribe-file summarize!");
  // The second selected note enables merge. A running job swaps its start row for an enabled stop
  // row, even for summarize, which was disabled before.
  inputs.selected_notes = 2;
  inputs.transcribing = true;
  inputs.summarizing = true;
  const auto rows = build_palette_entries(inputs);
  EXPECT_EQ(describe(rows),
            "settings cheatsheet copy-list copy-prompt send:claude-code send:codex merge "
            "select-all open-vault draw annotate voice dictate stop-transcribing stop-summarizing");
  // Row 4 follows settings, cheatsheet, copy-list and copy-prompt.
  EXPECT_EQ(rows[4].entry.title, "Send to Claude Code");
  EXPECT_EQ(rows[4].entry.group, "Actions");
}

TEST(PaletteEntries, UndoAndShortcutsInTheGoGroup) {
  const keys::KeyBindings bindings = keys::default_key_bindings();
  PaletteInputs inputs;
  // Only a pointer is stored, so the bindings have to outlive the build call.
  inputs.shortcuts = &bindings;
  inputs.undo_label = "Archive";
  const auto rows = build_palette_entries(inputs);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2].entry.id, "undo");
  EXPECT_EQ(rows[2].entry.title, "Undo archive");
  EXPECT_EQ(rows[2].entry.group, "Go");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(rows[i].shortcut.empty()) << rows[i].entry.id;
  for (std::size_t i = 3; i < rows.size(); ++i) EXPECT_TRUE(rows[i].shortcut.empty());
}

TEST(PaletteEntries, NotesNewestFirstWithoutArchivedOnes) {
  // "aaaaaa" and "dddddd" share a date: a tie keeps the order of the input.
  const std::vector<core::NoteRef> notes = {
      note("aaaaaa", "2026-01-01", "Older\nbody", false, {"work", "q3"}),
      note("bbbbbb", "2026-02-01", "Archived", true),
      note("cccccc", "2026-03-01", "Newest"),
      note("dddddd", "2026-01-01", "Same day"),
  };
  PaletteInputs inputs;
  inputs.notes = notes;
  const auto rows = build_palette_entries(inputs);
  std::vector<std::string> ids;
  for (const PaletteRow& row : rows)
    if (row.entry.id.starts_with("kiv:")) ids.push_back(row.entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"kiv:cccccc", "kiv:aaaaaa", "kiv:dddddd"}));
  // The notes come last, as cccccc, aaaaaa, dddddd, so the last row but one is "aaaaaa".
  const PaletteRow& older = rows[rows.size() - 2];
  EXPECT_EQ(older.entry.group, "Kivs");
  EXPECT_EQ(older.entry.keywords, (std::vector<std::string>{older.entry.title, "work", "q3"}));
}

TEST(PaletteEntries, SummarizeNeedsAnOpenNoteOfAThousandBytes) {
  const std::vector<core::NoteRef> notes = {note("short1", "1", std::string(999, 'x')),
                                            note("long01", "2", std::string(1000, 'x'))};
  PaletteInputs inputs;
  inputs.notes = notes;
  // Each call replaces the open note in the shared inputs and builds the rows afresh.
  auto summarize = [&](std::optional<std::string> open) {
    inputs.open_note_id = std::move(open);
    for (const PaletteRow& row : build_palette_entries(inputs))
      if (row.entry.id == "summarize") return !row.disabled;
    return false;
  };
  EXPECT_FALSE(summarize(std::nullopt));
  EXPECT_FALSE(summarize("short1"));
  EXPECT_TRUE(summarize("long01"));
  EXPECT_FALSE(summarize("gone00"));
}

}  // namespace
}  // namespace kiv::app

namespace kiv::app {
namespace {

TEST(PaletteEntries, UpAndDownSkipDisabledRows) {
  auto row = [](std::string id, bool disabled) {
    return PaletteRow{{std::move(id), "g", "t", {}}, {}, disabled};
  };
  const std::vector<PaletteRow> entries = {row("a", true), row("b", false), row("c", true),
                                           row("d", false), row("e", false)};
  // Each element is an index into entries, and a selection is a position in this list. Here the
  // two coincide.
  const std::vector<std::size_t> rows = {0, 1, 2, 3, 4};
  struct Case {
    std::size_t selected;
    PaletteMove move;
    std::size_t expected;
  };
  // The enabled positions are 1, 3 and 4. A start that is disabled (0, 2) or past the end (9)
  // counts as the first enabled one, so 9 down goes from 1 to 3, and 2 up stays at 1.
  const Case cases[] = {
      {1, PaletteMove::down, 3}, {3, PaletteMove::down, 4}, {4, PaletteMove::down, 4},
      {4, PaletteMove::up, 3},   {3, PaletteMove::up, 1},   {1, PaletteMove::up, 1},
      {0, PaletteMove::down, 3}, {2, PaletteMove::up, 1},   {9, PaletteMove::down, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(palette_move_selection(entries, rows, c.selected, c.move), c.expected)
        << c.selected << (c.move == PaletteMove::up ? " up" : " down");
  const std::vector<std::size_t> only_disabled = {0, 2};
  EXPECT_EQ(palette_move_selection(entries, only_disabled, 0, PaletteMove::down), std::nullopt);
}

}  // namespace
}  // namespace kiv::app
