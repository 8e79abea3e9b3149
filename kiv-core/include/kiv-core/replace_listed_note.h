#pragma once
// A change to one listed note, shown before the next listing sees it.

#include <vector>

#include "kiv-core/vault.h"

namespace kiv::core {

// Puts `record` in place of the listed note with its file name, moved to
// where the listing's order puts it (a pin moves it up); nothing when no
// listed note has that name. One pass and a halving search, no sort.
void replace_listed_note(std::vector<NoteRef>& notes, NoteRef record);

}  // namespace kiv::core
