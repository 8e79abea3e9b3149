#pragma once
// A change to one listed note, shown before the next listing sees it. Each
// finds the note by halving where the listing's order puts the record (its
// pin either way), so a change costs no pass over a long list.

#include <vector>

#include "kiv-core/vault.h"

namespace kiv::core {

// Puts `record` in place of the listed note with its file name, moved to
// where the listing's order puts it (a pin moves it up); nothing when no
// listed note has that name. No sort.
void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record);

// As replace_listed_note, and a note not listed yet goes in where the
// listing's order puts it (a new note, one back from the trash). Only that
// place is looked at: a listed note is found by its time and name.
void put_listed_note(std::vector<NoteRef>& notes, NoteRef record);

// Takes the listed note with this record's file name out, if listed.
void drop_listed_note(std::vector<NoteRef>& notes, const NoteRecord& record);

// The listed note with this record's file name; null when none is.
const NoteRef* find_listed_note(const std::vector<NoteRef>& notes, const NoteRecord& record);

}  // namespace kiv::core
