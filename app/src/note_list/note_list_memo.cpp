/*
 * Keeps the list's computed rows and its built note elements so that unchanged ones are not made
 * again. listing compares the state with the inputs of its last result and recomputes on a
 * difference. Built rows are stored by note id along with their look; kept_row returns one when
 * the looks are equal, and keep_row stores a new one. next_commit advances the counter that stamps
 * each use and lets old rows go, so it belongs before the rows of a commit are asked for.
 */
#include "kiv-app/note_list_memo.h"

#include <algorithm>

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::app {

namespace {

// Rows not asked for over this many commits are let go. Rows the window
// keeps on its own while only scrolling are not asked for, so the span is
// generous.
constexpr std::uint64_t kKeptCommits = 30;

std::string_view trimmed(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

// Compares field by field, so a colour added to the palette has to be added here as well.
bool same_palette(const ui::Palette& a, const ui::Palette& b) {
  return a.background == b.background && a.border == b.border && a.surface == b.surface &&
         a.text == b.text && a.fill == b.fill && a.muted == b.muted && a.accent == b.accent &&
         a.on_accent == b.on_accent && a.dark == b.dark;
}

bool same_notes(const std::vector<core::NoteRef>& a, const std::vector<core::NoteRef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The prefixes keep a note id from clashing with a section of the same name. A section has the
// same key folded and unfolded.
std::string row_key(const VisibleRow& row) {
  return row.kind == RowKind::note ? "wrap-" + row.note->note.id : "section-" + row.section;
}

// FNV-1a over the keys, each ended by a zero byte: equal key lists give
// equal versions, different ones differ but for a 64-bit collision.
std::uint64_t keys_version(const std::vector<std::string>& keys) {
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (const std::string& key : keys) {
    for (const char c : key) mix(static_cast<unsigned char>(c));
    // Without the end byte the lists "ab", "c" and "a", "bc" would hash alike.
    mix(0);
  }
  return hash;
}

}  // namespace

bool NoteRowLook::operator==(const NoteRowLook& other) const {
  return note == other.note && open == other.open && marked == other.marked &&
         open_alone == other.open_alone && compact == other.compact && balanced == other.balanced &&
         weight == other.weight && language == other.language &&
         same_palette(palette, other.palette) && vault_root == other.vault_root &&
         minute == other.minute;
}

// The typed texts are compared trimmed, so a space at either end does not cause a new listing.
bool NoteListMemo::listing_current(const AppState& state) const {
  return m_listing && m_inputs.show_archive == state.show_archive &&
         m_inputs.show_done == state.settings.show_done &&
         m_inputs.query == trimmed(state.search_field.text) &&
         m_inputs.composer_section == trimmed(state.section_field.text) &&
         m_inputs.folded_sections == state.folded_sections &&
         same_notes(m_inputs.notes, state.notes);
}

std::shared_ptr<const NoteListing> NoteListMemo::listing(const AppState& state) {
  if (listing_current(state)) return m_listing;
  // A new listing is made instead of changing the old one, which row builders may still hold.
  auto listing = std::make_shared<NoteListing>();
  listing->rows = visible_rows(state);
  listing->keys.reserve(listing->rows.size());
  for (const VisibleRow& row : listing->rows) listing->keys.push_back(row_key(row));
  listing->version = keys_version(listing->keys);
  // Rows of folded sections are not note rows, so their notes do not count.
  for (const VisibleRow& row : listing->rows)
    if (row.kind == RowKind::note && row.note && !row.note->note.done) ++listing->open_count;
  // The trimmed texts are copied into strings, since the views point into fields that later typing
  // changes.
  m_inputs = {state.notes,
              state.show_archive,
              state.settings.show_done,
              std::string(trimmed(state.search_field.text)),
              std::string(trimmed(state.section_field.text)),
              state.folded_sections};
  m_listing = std::move(listing);
  return m_listing;
}

// Returns null when the row is absent or its look differs. The pointer holds until that row is
// replaced or let go.
const oskel::Element* NoteListMemo::kept_row(const NoteRowLook& look) {
  const auto at = m_rows.find(look.note->note.id);
  if (at == m_rows.end() || !(at->second.look == look)) return nullptr;
  at->second.used = m_commit;
  return &at->second.row;
}

oskel::Element NoteListMemo::keep_row(const NoteRowLook& look, oskel::Element built) {
  // Cloned before the move, as the memo keeps the original and the caller gets the copy.
  oskel::Element copy = built.clone();
  m_rows.insert_or_assign(look.note->note.id, KeptRow{look, std::move(built), m_commit});
  return copy;
}

void NoteListMemo::next_commit() {
  ++m_commit;
  // A row last used at commit 5 survives through commit 35 and goes at 36. Adding on the left
  // avoids subtracting from an unsigned counter that is still small.
  std::erase_if(m_rows,
                [&](const auto& entry) { return entry.second.used + kKeptCommits < m_commit; });
}

// Goes through the memo, so with an unchanged state the rows are not computed again.
std::vector<std::string> visible_note_ids(const AppState& state) {
  return visible_note_ids(state.list_memo->listing(state)->rows);
}

std::shared_ptr<NoteListMemo> make_note_list_memo() {
  return std::make_shared<NoteListMemo>();
}

}  // namespace kiv::app
