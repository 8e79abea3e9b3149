#include "kiv-core/replace_listed_note.h"

#include <algorithm>

namespace kiv::core {

void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record) {
  auto at = std::ranges::find_if(notes, [&](const NoteRef& listed) {
    return listed && listed->file_name == record->file_name;
  });
  if (at == notes.end()) return;
  if ((*at)->note.pin == record->note.pin && (*at)->note.created == record->note.created) {
    *at = std::move(record);
    return;
  }
  notes.erase(at);
  // The rest is still in the listing's order: its place is found by halving.
  auto place = std::ranges::lower_bound(notes, record, [](const NoteRef& a, const NoteRef& b) {
    return a && b && listed_before(*a, *b);
  });
  notes.insert(place, std::move(record));
}

}  // namespace kiv::core
