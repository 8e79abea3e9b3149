/*
 * Merges two edits of one note against the version both started from. merge_notes takes the front
 * matter first and the body second, and gives nothing as soon as either part clashes. Most fields
 * go through merge_value, which takes the side that differs from the base; the two map fields go
 * through merge_map, which puts the same question to merge_value for each key.
 */
#include "note_merge.h"

#include <set>

#include "kiv-core/text_merge.h"

namespace kiv::core {
namespace {

// One value changed by either side, or by both to the same value.
template <class T>
bool merge_value(const T& base, const T& mine, const T& theirs, T& out) {
  // Covers the case where neither side changed too. Base 1, mine 2, theirs 1 gives 2; base 1, mine
  // 1, theirs 2 falls through to the next test; 1, 2, 3 is a clash and leaves out untouched.
  if (mine == theirs || theirs == base) {
    out = mine;
    return true;
  }
  if (mine == base) {
    out = theirs;
    return true;
  }
  return false;
}

// An absent key becomes nullopt, so adding or removing a key compares like any other change of
// value.
template <class Map>
std::optional<typename Map::mapped_type> value_at(const Map& map, const std::string& key) {
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

// Key by key: a key one side added, changed or removed keeps that side's
// choice.
template <class Map>
bool merge_map(const Map& base, const Map& mine, const Map& theirs, Map& out) {
  // The union of all three key sets, so that a key missing from one or two of the maps is still
  // decided.
  std::set<std::string> keys;
  for (const Map* map : {&base, &mine, &theirs})
    for (const auto& entry : *map) keys.insert(entry.first);
  Map merged;
  for (const std::string& key : keys) {
    std::optional<typename Map::mapped_type> value;
    if (!merge_value(value_at(base, key), value_at(mine, key), value_at(theirs, key), value))
      return false;
    // An empty value means that the chosen side has no such key, so it stays out of the result.
    if (value) merged.emplace(key, std::move(*value));
  }
  out = std::move(merged);
  return true;
}

bool merge_front_matter(const Note& base, const Note& mine, const Note& theirs, Note& out) {
  out.id = mine.id;
  // A comparison of text, which finds the later time only while both sides write times in the same
  // format.
  out.updated = std::max(mine.updated, theirs.updated);
  // The chain stops at the first clash and leaves out partly filled; merge_notes then drops it.
  return merge_value(base.archived, mine.archived, theirs.archived, out.archived) &&
         merge_value(base.audio, mine.audio, theirs.audio, out.audio) &&
         merge_value(base.created, mine.created, theirs.created, out.created) &&
         merge_value(base.done, mine.done, theirs.done, out.done) &&
         merge_value(base.due, mine.due, theirs.due, out.due) &&
         merge_value(base.images, mine.images, theirs.images, out.images) &&
         merge_map(base.image_text, mine.image_text, theirs.image_text, out.image_text) &&
         merge_value(base.pin, mine.pin, theirs.pin, out.pin) &&
         merge_value(base.reminded, mine.reminded, theirs.reminded, out.reminded) &&
         merge_value(base.section, mine.section, theirs.section, out.section) &&
         merge_value(base.source, mine.source, theirs.source, out.source) &&
         merge_value(base.suggested_tags, mine.suggested_tags, theirs.suggested_tags,
                     out.suggested_tags) &&
         merge_value(base.url, mine.url, theirs.url, out.url) &&
         merge_value(base.page, mine.page, theirs.page, out.page) &&
         merge_value(base.tags, mine.tags, theirs.tags, out.tags) &&
         merge_value(base.transcript, mine.transcript, theirs.transcript, out.transcript) &&
         merge_map(base.extra, mine.extra, theirs.extra, out.extra);
}

}  // namespace

std::optional<NoteRecord> merge_notes(const NoteRecord& base, const NoteRecord& mine,
                                      const NoteRecord& theirs) {
  NoteRecord merged;
  merged.file_name = mine.file_name;
  if (!merge_front_matter(base.note, mine.note, theirs.note, merged.note)) return std::nullopt;
  // Every line ended, so a line added at the end does not count as a change
  // of the line before it.
  auto body = merge_lines(base.body + '\n', mine.body + '\n', theirs.body + '\n');
  if (!body) return std::nullopt;
  // Takes off the line end added above, or each merge would lengthen the body by one.
  if (body->ends_with('\n')) body->pop_back();
  merged.body = std::move(*body);
  return merged;
}

}  // namespace kiv::core
