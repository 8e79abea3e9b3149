/*
 * Saves an edited note without losing what someone else wrote to its file meanwhile. The caller
 * holds a NoteBase, the state its edit started from; save_note_over takes the cache's update
 * mutex, and save_locked compares the file with that base, then overwrites it, merges, or writes
 * the edit as a separate copy. When the file changes or vanishes during this, the result is
 * unsettled and hands base and edit back for another try. Writes to the note itself go through
 * write_note, which also refreshes cache and index and returns the base for the next save.
 */
#include "kiv-core/note_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/log.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "crypto/sha256.h"
#include "files/atomic_write.h"
#include "note_cache.h"
#include "note_copy.h"
#include "note_file_access.h"
#include "note_merge.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

NoteDigest digest_of(std::string_view bytes) {
  return crypto::sha256(bytes);
}

// A settled file's bytes as a base: they must be a whole note.
Result<NoteBase> base_of(detail::SettledFile file, std::string_view file_name) {
  // Checked before parsing, because the parser accepts such text as a note that is all body, and a
  // half-written file would pass for a whole one.
  if (detail::front_matter_unclosed(file.bytes))
    return fail(ErrorKind::parse, "front matter not closed");
  // Only the record comes from the repaired text. Digest and file_text keep the raw bytes, since
  // save_locked compares them with the bytes of the file.
  auto record = is_valid_utf8(file.bytes)
                    ? parse_note_file(file_name, file.bytes)
                    : parse_note_file(file_name, decode_utf8_lossy(file.bytes));
  if (!record) return fail(ErrorKind::parse, record.error().message);
  NoteBase base;
  base.stamp = file.stamp;
  // Has to come before the bytes are moved away in the next step.
  base.digest = digest_of(file.bytes);
  base.file_text = std::move(file.bytes);
  base.record = std::move(*record);
  return base;
}

Result<void> vault_folder_present(const fs::path& root) {
  struct stat status;
  if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return fail(ErrorKind::not_found, "the vault folder is gone");
  return {};
}

// A file without any write permission is one the user marked read-only;
// that holds for root too, whom access() never refuses.
Result<void> check_writable(const fs::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(system_error(errno));
  // Both tests are needed: the mode bit catches a 0444 file when running as root, and access()
  // catches a file this user may not write or a read-only file system.
  if ((status.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
    return fail(ErrorKind::permission, "the note is read-only");
  return {};
}

// A change this recent may be one write of several: merging into it and
// renaming over it would leave the writer's next part on a deleted file.
bool changed_just_now(const files::FileStamp& stamp) {
  return detail::changed_within(stamp, kNoteSettleTime);
}

// What the file holds after a write, parsed back from the written text, so that the next save
// starts from a base that matches the file.
struct Written {
  NoteRecord record;
  NoteBase base;
};

// `over`: the file the note must still be for the write to go ahead; an
// empty result when someone else's write got there first.
Result<std::optional<Written>> write_note(const Vault& vault, const fs::path& path,
                                          const std::string& file_name, std::string text,
                                          const files::FileStamp* over) {
  files::FileStamp stamp;
  // With a stamp, the file is replaced only while it still carries that stamp. Without one, the
  // write is unconditional and the result is never empty.
  if (over) {
    const files::ReplaceResult replaced =
        KIV_TRY(files::replace_file_if_unchanged(path, text, *over));
    if (replaced.outcome == files::ReplaceOutcome::changed) return std::optional<Written>();
    stamp = replaced.stamp;
  } else {
    stamp = KIV_TRY(files::write_file_atomic_stamped(path, text));
  }
  // Needs the stamp of the finished write, and the text before it is moved below. save_locked and
  // read_base later use this record to recognise Kiv's own write.
  remember_written_note(*vault.cache, file_name, stamp, text);
  // The note is already on disk here, so a failed index is logged and does not turn the save into
  // a failure.
  if (auto index = write_index(vault); !index)
    log_line(kKivLogPrefix, (vault.root / "INDEX.md").string() + ": " + index.error().message);
  detail::SettledFile file{stamp, std::move(text)};
  NoteBase base = KIV_TRY(base_of(std::move(file), file_name));
  // Braces evaluate from left to right: the record is copied before the base is moved.
  return std::optional(Written{base.record, std::move(base)});
}

NoteSaveResult unsettled(const NoteBase& base, const NoteRecord& edited) {
  return {NoteSaveOutcome::unsettled, edited, base, std::nullopt};
}

// The caller must hold the cache's update mutex, and text must be the file text of edited.
Result<NoteSaveResult> save_locked(const Vault& vault, const NoteBase& base,
                                   const NoteRecord& edited, std::string text) {
  const std::string& name = edited.file_name;
  auto path = detail::note_file_path(vault.root, name);
  // A link with no target is reported as not found too; it is told apart here and refused below
  // instead of being written as a new note.
  const bool missing = !path && path.error().kind == ErrorKind::not_found &&
                       !detail::is_symbolic_link(vault.root, name);
  if (missing) {
    KIV_TRY(vault_folder_present(vault.root));
    std::optional<Written> written =
        KIV_TRY(write_note(vault, vault.root / name, name, std::move(text), nullptr));
    return NoteSaveResult{NoteSaveOutcome::saved, std::move(written->record),
                          std::move(written->base), std::nullopt};
  }
  if (!path) {
    if (path.error().kind == ErrorKind::not_found)
      return fail(ErrorKind::invalid_input, "the note is a link that leads nowhere");
    return std::unexpected(std::move(path).error());
  }
  // A file that vanishes from here on was deleted or replaced meanwhile: the
  // next try sees which (a missing note is written anew), and "not found"
  // keeps meaning the vault folder is gone.
  auto vanished = [](const Error& error) { return error.kind == ErrorKind::not_found; };
  if (auto writable = check_writable(*path); !writable) {
    if (vanished(writable.error())) return unsettled(base, edited);
    return std::unexpected(std::move(writable).error());
  }
  auto read = detail::read_settled_file(*path, kMaxNoteFileBytes, detail::real_path(vault.root));
  if (!read && vanished(read.error())) return unsettled(base, edited);
  auto current = KIV_TRY(std::move(read));
  // An empty result is no error: the file changed while it was read.
  if (!current) return unsettled(base, edited);

  // Compares content, not stamps, so a file that was only touched still counts as unchanged. The
  // size test spares the hash when lengths differ.
  const bool unchanged =
      current->bytes.size() == base.file_text.size() && digest_of(current->bytes) == base.digest;
  if (unchanged) {
    // Guards with the stamp just read, not the base's, so a write that lands after the comparison
    // is noticed.
    std::optional<Written> written =
        KIV_TRY(write_note(vault, *path, name, std::move(text), &current->stamp));
    if (!written) return unsettled(base, edited);
    return NoteSaveResult{NoteSaveOutcome::saved, std::move(written->record),
                          std::move(written->base), std::nullopt};
  }

  // Kiv's own last write (a flag, an image, a tag changed from a menu) is a
  // whole note however recent: it merges at once.
  if (changed_just_now(current->stamp) && !vault.cache->written_here(name, current->stamp))
    return unsettled(base, edited);
  // Kept aside because the next line moves current away.
  const files::FileStamp their_stamp = current->stamp;
  auto theirs = base_of(std::move(*current), name);
  // Text that does not parse as a note may be half of someone's write, so it is neither merged nor
  // overwritten.
  if (!theirs) return unsettled(base, edited);
  std::optional<NoteRecord> merged = merge_notes(base.record, edited, theirs->record);
  // Catches a write made during parsing and merging. The merge path is checked again by
  // write_note, but for a conflict this is the last look before the copy is written.
  if (files::file_stamp(*path) != their_stamp) return unsettled(base, edited);
  if (merged) {
    std::string merged_text = note_file_text(*merged);
    // The merged text can be longer than the edited one, which is all that save_note_over
    // measured.
    KIV_TRY(check_note_size(merged_text));
    std::optional<Written> written =
        KIV_TRY(write_note(vault, *path, name, std::move(merged_text), &their_stamp));
    if (!written) return unsettled(base, edited);
    return NoteSaveResult{NoteSaveOutcome::merged, std::move(written->record),
                          std::move(written->base), std::nullopt};
  }
  fs::path copy = KIV_TRY(detail::write_note_copy(vault, edited, *path));
  // Copied before theirs is moved. After a conflict the caller gets the file's record and base,
  // and the path of the copy that holds the edit.
  NoteRecord kept = theirs->record;
  return NoteSaveResult{NoteSaveOutcome::conflict, std::move(kept), std::move(*theirs),
                        std::move(copy)};
}

}  // namespace

namespace {

// Under resting, a file changed within kNoteSettleTime is refused unless the vault's cache knows
// the write as its own; under any_age it is accepted.
enum class SettleRule { any_age, resting };

Result<NoteBase> read_base(const Vault& vault, std::string_view file_name, SettleRule rule) {
  if (!note_id_from_file_name(file_name))
    return fail(ErrorKind::invalid_input, "not a note file name");
  const fs::path path = KIV_TRY(detail::note_file_path(vault.root, file_name));
  auto file =
      KIV_TRY(detail::read_settled_file(path, kMaxNoteFileBytes, detail::real_path(vault.root)));
  if (!file) return fail(ErrorKind::parse, "the note changed while it was read");
  if (rule == SettleRule::resting && changed_just_now(file->stamp) &&
      !(vault.cache && vault.cache->written_here(file_name, file->stamp)))
    return fail(ErrorKind::parse, "the note is still being written");
  return base_of(std::move(*file), file_name);
}

}  // namespace

Result<NoteBase> read_note_base(const Vault& vault, std::string_view file_name) {
  return read_base(vault, file_name, SettleRule::any_age);
}

Result<NoteBase> read_settled_note_base(const Vault& vault, std::string_view file_name) {
  return read_base(vault, file_name, SettleRule::resting);
}

Result<NoteSaveResult> save_note_over(const Vault& vault, const NoteBase& base,
                                      const NoteRecord& edited) {
  // Parsing takes the id from the file name, so a note saved under another name would come back
  // with a different id.
  auto id = note_id_from_file_name(edited.file_name);
  if (!id || *id != edited.note.id)
    return fail(ErrorKind::invalid_input, "filename does not match id");
  std::string text = note_file_text(edited);
  KIV_TRY(check_note_size(text));
  // Needs a vault with a cache, which read_base can do without. Held through the whole compare,
  // merge and write, so that saves sharing this mutex cannot interleave.
  std::lock_guard lock(vault.cache->update_mutex());
  return save_locked(vault, base, edited, std::move(text));
}

Result<fs::path> write_note_conflict_copy(const Vault& vault, const NoteRecord& edited) {
  if (!note_id_from_file_name(edited.file_name))
    return fail(ErrorKind::invalid_input, "not a note file name");
  KIV_TRY(vault_folder_present(vault.root));
  return detail::write_note_copy(vault, edited, vault.root / edited.file_name);
}

}  // namespace kiv::core
