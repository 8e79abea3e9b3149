/*
 * Turns the app state into one flat list of rows: notes without a section first, then a header for
 * each section with its notes beneath it, or a folded header that carries a count instead. The
 * notes are filtered once into a working list, and the section list, the fold counts and the note
 * rows are all built from it. The id list is read off finished rows, so a note in a folded section
 * is missing from it.
 */
#include "kiv-app/visible_rows.h"

#include <algorithm>

#include "kiv-core/note_filter.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::app {

namespace {

std::string_view trimmed(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

// The notes of `section`, open ones first, then done ones, each group in
// list order.
void push_notes(std::vector<VisibleRow>& rows, const std::vector<const core::NoteRef*>& notes,
                std::string_view section) {
  // Two passes over the same list keep the groups in order without sorting: notes A done, B open,
  // C open come out as B, C, A.
  for (const bool done : {false, true})
    for (const core::NoteRef* note : notes)
      if ((*note)->note.done == done && (*note)->note.section == section)
        rows.push_back({RowKind::note, *note, 0, {}, false});
}

}  // namespace

std::vector<VisibleRow> visible_rows(const AppState& state) {
  // A query of nothing but white space trims to empty, so it neither filters nor unfolds anything.
  const std::string_view query = trimmed(state.search_field.text);
  const std::string_view composer_section = trimmed(state.section_field.text);

  // The two working lists: the notes that pass, and their sections.
  std::vector<const core::NoteRef*> filtered;
  std::vector<std::string_view> sections;
  for (const core::NoteRef& note : state.notes) {
    if (!note || note->note.archived != state.show_archive) continue;
    if (note->note.done && !state.settings.show_done) continue;
    // Matching lower-cases every text of the note: skip it without a query.
    if (!query.empty() && !core::note_matches_search(*note, query)) continue;
    filtered.push_back(&note);
    const std::string& section = note->note.section;
    // Sections keep the order of their first passing note, and one whose notes were all filtered
    // out gets no header.
    if (!section.empty() && std::ranges::find(sections, section) == sections.end())
      sections.push_back(section);
  }

  std::vector<VisibleRow> rows;
  push_notes(rows, filtered, {});
  for (const std::string_view section : sections) {
    // While searching every section shows its matches.
    const bool folded = query.empty() && std::ranges::find(state.folded_sections, section) !=
                                             state.folded_sections.end();
    const auto in_section = [&](const core::NoteRef* note) {
      return (*note)->note.section == section;
    };
    const std::size_t count =
        folded ? static_cast<std::size_t>(std::ranges::count_if(filtered, in_section)) : 0;
    rows.push_back({folded ? RowKind::folded_section : RowKind::section, nullptr, count,
                    std::string(section), section == composer_section});
    if (!folded) push_notes(rows, filtered, section);
  }
  return rows;
}

std::vector<std::string> visible_note_ids(const std::vector<VisibleRow>& rows) {
  std::vector<std::string> ids;
  for (const VisibleRow& row : rows)
    if (row.kind == RowKind::note) ids.push_back(row.note->note.id);
  return ids;
}

}  // namespace kiv::app
