#pragma once
// Where the user's text goes when its own note cannot take it.

#include <filesystem>

#include "base/result.h"
#include "kiv-core/note.h"
#include "kiv-core/vault.h"

namespace kiv::core::detail {

// Writes `edited` as a note of its own under a fresh id, so the listing
// shows it beside the note at `original`; it is no more readable than that
// note, but always writable by its owner. Gives the new note's path.
Result<std::filesystem::path> write_note_copy(const Vault& vault, NoteRecord edited,
                                              const std::filesystem::path& original);

}  // namespace kiv::core::detail
