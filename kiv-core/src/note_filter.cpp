/*
 * Selects and orders the notes to show for a search text and the archived and done settings, and
 * collects the section names in use. The search text is trimmed and lowered once, then looked for
 * as a plain substring in each field.
 */
#include "kiv-core/note_filter.h"

#include <algorithm>
#include <set>

#include "kiv-core/format.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

// `needle` must be in lower case already, as only `text` is lowered here.
bool search_in(std::string_view text, std::string_view needle) {
  return detail::to_lower(text).find(needle) != std::string::npos;
}

bool matches_lowered(const NoteRecord& record, std::string_view needle) {
  const Note& note = record.note;
  if (needle.empty()) return true;
  if (search_in(note_title(record.body), needle) || search_in(record.body, needle)) return true;
  for (const std::string& tag : note.tags)
    if (search_in(tag, needle)) return true;
  for (const auto& [image, text] : note.image_text)
    if (search_in(text, needle)) return true;
  return search_in(note.section, needle) ||
         search_in(note_source_label(note.source, note.page, note.url), needle);
}

}  // namespace

bool note_matches_search(const NoteRecord& record, std::string_view search) {
  return matches_lowered(record, detail::to_lower(detail::trim(search)));
}

std::vector<NoteRef> visible_notes(const std::vector<NoteRef>& notes, std::string_view search,
                                   bool archived, bool show_done) {
  std::string needle = detail::to_lower(detail::trim(search));
  std::vector<NoteRef> out;
  for (const NoteRef& record : notes) {
    // `archived` picks one side, never both: true shows archived notes alone. The cheap flags are
    // tested before the text search.
    if (record->note.archived != archived || (!show_done && record->note.done)) continue;
    if (matches_lowered(*record, needle)) out.push_back(record);
  }
  const auto shown_before = [](const NoteRef& a, const NoteRef& b) {
    // Pinned notes come first, then the greater `created`; the stable sort leaves ties in their
    // incoming order.
    if (a->note.pin != b->note.pin) return a->note.pin;
    return a->note.created > b->note.created;
  };
  // The vault lists in this order already: one pass sees it.
  if (!std::is_sorted(out.begin(), out.end(), shown_before))
    std::stable_sort(out.begin(), out.end(), shown_before);
  return out;
}

std::vector<std::string> section_names(const std::vector<NoteRef>& notes) {
  // The set drops duplicates and sorts by bytes, so "Work" and "work" both stay, in that order.
  std::set<std::string> names;
  for (const NoteRef& record : notes)
    if (!record->note.section.empty()) names.insert(record->note.section);
  return {names.begin(), names.end()};
}

}  // namespace kiv::core
