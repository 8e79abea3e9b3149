#include "kiv-core/replace_listed_note.h"

#include <algorithm>

namespace kiv::core {

namespace {

auto named(const std::string& file_name) {
  return [&file_name](const NoteRef& listed) { return listed && listed->file_name == file_name; };
}

void insert_in_order(std::vector<NoteRef>& notes, NoteRef record) {
  // The rest is still in the listing's order: its place is found by halving.
  auto place = std::ranges::lower_bound(notes, record, [](const NoteRef& a, const NoteRef& b) {
    return a && b && listed_before(*a, *b);
  });
  notes.insert(place, std::move(record));
}

}  // namespace

void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record) {
  auto at = std::ranges::find_if(notes, named(record->file_name));
  if (at == notes.end()) return;
  if ((*at)->note.pin == record->note.pin && (*at)->note.created == record->note.created) {
    *at = std::move(record);
    return;
  }
  notes.erase(at);
  insert_in_order(notes, std::move(record));
}

void put_listed_note(std::vector<NoteRef>& notes, NoteRef record) {
  if (std::ranges::find_if(notes, named(record->file_name)) != notes.end())
    return replace_listed_note(notes, std::move(record));
  insert_in_order(notes, std::move(record));
}

void drop_listed_note(std::vector<NoteRef>& notes, const std::string& file_name) {
  auto at = std::ranges::find_if(notes, named(file_name));
  if (at != notes.end()) notes.erase(at);
}

}  // namespace kiv::core
