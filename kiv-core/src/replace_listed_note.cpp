#include "kiv-core/replace_listed_note.h"

#include <algorithm>

namespace kiv::core {

namespace {

// Where the listing's order puts a note with this pin, time and name.
bool before_key(const NoteRef& listed, bool pin, const std::string& created,
                const std::string& file_name) {
  if (!listed) return false;
  const Note& note = listed->note;
  if (note.pin != pin) return note.pin;
  if (note.created != created) return note.created > created;
  return listed->file_name < file_name;
}

// The listed note with this file name. Found by halving where the order
// puts it (with its pin either way: a pin moves a note), so a change costs
// no pass over every record of a long list; a listing out of that order
// falls back to the pass.
template <class Notes>
auto find_in_order(Notes& notes, const NoteRecord& record) {
  for (const bool pin : {record.note.pin, !record.note.pin}) {
    auto place = std::ranges::partition_point(notes, [&](const NoteRef& listed) {
      return before_key(listed, pin, record.note.created, record.file_name);
    });
    if (place != notes.end() && *place && (*place)->file_name == record.file_name) return place;
  }
  return notes.end();
}

template <class Notes>
auto find_named(Notes& notes, const NoteRecord& record) {
  if (auto at = find_in_order(notes, record); at != notes.end()) return at;
  return std::ranges::find_if(notes, [&](const NoteRef& listed) {
    return listed && listed->file_name == record.file_name;
  });
}

void insert_in_order(std::vector<NoteRef>& notes, NoteRef record) {
  // The rest is still in the listing's order: its place is found by halving.
  auto place = std::ranges::lower_bound(notes, record, [](const NoteRef& a, const NoteRef& b) {
    return a && b && listed_before(*a, *b);
  });
  notes.insert(place, std::move(record));
}

// Puts `record` over the listed note at `at`, moving it when its place in
// the order changed.
void replace_at(std::vector<NoteRef>& notes, std::vector<NoteRef>::iterator at, NoteRef record) {
  if ((*at)->note.pin == record->note.pin && (*at)->note.created == record->note.created) {
    *at = std::move(record);
    return;
  }
  notes.erase(at);
  insert_in_order(notes, std::move(record));
}

}  // namespace

void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record) {
  auto at = find_named(notes, *record);
  if (at != notes.end()) replace_at(notes, at, std::move(record));
}

void put_listed_note(std::vector<NoteRef>& notes, NoteRef record) {
  // A note new to the list is looked for only where it would go: a pass
  // over every record to learn it is not there would cost the most.
  if (auto at = find_in_order(notes, *record); at != notes.end())
    return replace_at(notes, at, std::move(record));
  insert_in_order(notes, std::move(record));
}

void drop_listed_note(std::vector<NoteRef>& notes, const NoteRecord& record) {
  auto at = find_named(notes, record);
  if (at != notes.end()) notes.erase(at);
}

const NoteRef* find_listed_note(const std::vector<NoteRef>& notes, const NoteRecord& record) {
  auto at = find_named(notes, record);
  return at == notes.end() ? nullptr : &*at;
}

}  // namespace kiv::core
