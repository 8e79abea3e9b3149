/*
 * Moves a note and its attachments into a folder named by the note's id under .trash, and back
 * again. Both directions go through move_entry, which uses rename and counts a missing source as
 * success, so a note without attachments needs no special case. Trashing and restoring end by
 * rewriting the index.
 */
#include "kiv-core/trash.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/system_error.h"
#include "base/utf8.h"
#include "desktop_trash.h"
#include "file_io.h"
#include "files/atomic_write.h"

namespace kiv::core {
namespace fs = std::filesystem;

// The id becomes a path component, and callers run remove_all on the result, so a malformed id has
// to stop here.
Result<fs::path> trash_dir(const fs::path& vault, std::string_view id) {
  if (!is_note_id(id)) return fail(ErrorKind::invalid_input, "bad kiv id");
  return vault / ".trash" / id;
}

Result<void> move_entry(const fs::path& source, const fs::path& target) {
  struct stat status;
  if (::stat(source.c_str(), &status) != 0) return {};
  KIV_TRY(detail::create_folders(target.parent_path()));
  std::error_code error;
  // rename cannot replace a folder that has entries, so an old target folder is removed first.
  if (fs::is_directory(fs::symlink_status(target, error))) {
    fs::remove_all(target, error);
    if (error) return std::unexpected(system_error(error.value()));
  }
  if (::rename(source.c_str(), target.c_str()) != 0) return std::unexpected(system_error(errno));
  // A move that counts as done survives a power cut: both folders' entries
  // are on disk.
  files::sync_folder(target.parent_path());
  if (source.parent_path() != target.parent_path()) files::sync_folder(source.parent_path());
  return {};
}

Result<void> trash_note(const Vault& vault, const NoteRecord& record) {
  fs::path folder = KIV_TRY(trash_dir(vault.root, record.note.id));
  std::error_code ignored;
  // A "files" folder left by an earlier trashing of this id would otherwise come back on restore,
  // even if the note has no attachments now.
  fs::remove_all(folder, ignored);
  KIV_TRY(detail::create_folders(folder));
  KIV_TRY(move_entry(vault.root / record.file_name, folder / record.file_name));
  KIV_TRY(move_entry(vault.root / "attachments" / record.note.id, folder / "files"));
  return write_index(vault);
}

Result<void> restore_note(const Vault& vault, const NoteRecord& record) {
  fs::path folder = KIV_TRY(trash_dir(vault.root, record.note.id));
  // Attachments go first: if their move fails, the note file is still in the trash folder, which
  // is removed only after both moves succeed.
  KIV_TRY(move_entry(folder / "files", vault.root / "attachments" / record.note.id));
  KIV_TRY(move_entry(folder / record.file_name, vault.root / record.file_name));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return write_index(vault);
}

Result<void> empty_vault_trash(const Vault& vault) {
  std::error_code error;
  fs::directory_iterator entries(vault.root / ".trash", error);
  if (error) return std::unexpected(system_error(error.value()));
  // Paths are collected before anything is removed, so the folder does not change while it is
  // being listed.
  std::vector<fs::path> trashed;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::string name = entries->path().filename().string();
    if (is_valid_utf8(name) && is_note_id(name)) trashed.push_back(entries->path());
  }
  for (const fs::path& path : trashed) {
    if (detail::move_to_desktop_trash(path)) continue;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  return {};
}

}  // namespace kiv::core
