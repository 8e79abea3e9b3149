#pragma once
// The vault's own trash: a deleted note's file and attachment folder move to
// .trash/<id>/ so that undo can put them back exactly; emptying hands them
// on to the desktop's trash.

#include <filesystem>

#include "base/result.h"
#include "kiv-core/vault.h"

namespace kiv::core {

// .trash/<id>/ in the vault; "bad kiv id" (invalid input) for any other id.
Result<std::filesystem::path> trash_dir(const std::filesystem::path& vault, std::string_view id);

// Renames source to target, creating the target's parents and replacing a
// folder in its place. A missing source counts as already moved.
Result<void> move_entry(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves the note file to .trash/<id>/<file name> and attachments/<id> to
// .trash/<id>/files, then rewrites INDEX.md.
Result<void> trash_note(const Vault& vault, const NoteRecord& record);

// Moves a trashed note back (what is still there), drops its trash folder and
// rewrites INDEX.md.
Result<void> restore_note(const Vault& vault, const NoteRecord& record);

// Hands every .trash/<id> entry to the desktop trash (GIO, loaded at run
// time); what it refuses is deleted. Fails only when .trash cannot be read.
Result<void> empty_vault_trash(const Vault& vault);

}  // namespace kiv::core
