#pragma once
// A change to one listed note, shown before the next listing sees it.

#include <vector>

#include "kiv-core/vault.h"

namespace kiv::core {

// Puts `record` in place of the listed note with its file name, moved to
// where the listing's order puts it (a pin moves it up); nothing when no
// listed note has that name. One pass and a halving search, no sort.
void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record);

// As replace_listed_note, and a note not listed yet goes in where the
// listing's order puts it (a new note, one back from the trash).
void put_listed_note(std::vector<NoteRef>& notes, NoteRef record);

// Takes the note with this file name out of the listing, if listed.
void drop_listed_note(std::vector<NoteRef>& notes, const std::string& file_name);

}  // namespace kiv::core
