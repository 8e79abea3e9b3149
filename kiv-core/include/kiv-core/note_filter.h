#pragma once
// Which notes the main list shows, in which order, and what a search matches.

#include <string>
#include <string_view>
#include <vector>

#include "kiv-core/vault.h"

namespace kiv::core {

// Title, body, tags, image text, section or source label contain the trimmed,
// lower-cased search text (lower-cased too); an empty search matches all.
bool note_matches_search(const NoteRecord& record, std::string_view search);

// The notes of the inbox (or of the archive), done ones only with
// `show_done`, matching the search; pinned first, then newest first.
std::vector<NoteRef> visible_notes(const std::vector<NoteRef>& notes, std::string_view search,
                                   bool archived, bool show_done);

// The distinct non-empty sections, in byte order.
std::vector<std::string> section_names(const std::vector<NoteRef>& notes);

}  // namespace kiv::core
