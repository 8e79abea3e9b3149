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

// Open notes first, then done ones, each group in list order.
void push_notes(std::vector<VisibleRow>& rows, const std::vector<const core::NoteRef*>& notes) {
  for (const bool done : {false, true})
    for (const core::NoteRef* note : notes)
      if ((*note)->note.done == done) rows.push_back({RowKind::note, *note, 0, {}, false});
}

}  // namespace

std::vector<VisibleRow> visible_rows(const AppState& state) {
  const std::string_view query = trimmed(state.search_field.text);
  const std::string_view composer_section = trimmed(state.section_field.text);

  std::vector<const core::NoteRef*> filtered;
  std::vector<std::string_view> sections;
  for (const core::NoteRef& note : state.notes) {
    if (!note || note->note.archived != state.show_archive) continue;
    if (note->note.done && !state.settings.show_done) continue;
    // Matching lower-cases every text of the note: skip it without a query.
    if (!query.empty() && !core::note_matches_search(*note, query)) continue;
    filtered.push_back(&note);
    const std::string& section = note->note.section;
    if (!section.empty() && std::ranges::find(sections, section) == sections.end())
      sections.push_back(section);
  }

  std::vector<VisibleRow> rows;
  std::vector<const core::NoteRef*> group;
  for (const core::NoteRef* note : filtered)
    if ((*note)->note.section.empty()) group.push_back(note);
  push_notes(rows, group);

  for (const std::string_view section : sections) {
    group.clear();
    for (const core::NoteRef* note : filtered)
      if ((*note)->note.section == section) group.push_back(note);
    // While searching every section shows its matches.
    const bool folded = query.empty() && std::ranges::find(state.folded_sections, section) !=
                                             state.folded_sections.end();
    rows.push_back({folded ? RowKind::folded_section : RowKind::section, nullptr,
                    folded ? group.size() : 0, std::string(section), section == composer_section});
    if (!folded) push_notes(rows, group);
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
