#pragma once
// Typing that could not reach its note when the program ended (the save
// failed, or the note had left the vault) is kept in a recovery file under
// the state folder; the next start puts it back into the vault as a note.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "kiv-app/app_state.h"

namespace kiv::app {

// XDG_STATE_HOME when set and not empty, else home/.local/state; then
// "Kiv/recovery" inside it.
std::filesystem::path recovery_folder();

// Writes the text whole (atomically, kept private to the user) into a new
// file of `folder` named after the note and the moment; gives its path.
Result<std::filesystem::path> write_recovery_file(const std::filesystem::path& folder,
                                                  std::string_view note_id, std::string_view text);

// The recovery files of `folder`, oldest first; none when it is missing.
std::vector<std::filesystem::path> recovery_files(const std::filesystem::path& folder);

// At start: each recovery file becomes a new note of the vault (and is then
// removed) and the user is told; a file that cannot become a note stays for
// the next start.
void restore_recovered_notes(AppState& state);

}  // namespace kiv::app
