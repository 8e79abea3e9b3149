#include "kiv-core/vault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_read.h"
#include "base/log.h"
#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/ids.h"
#include "kiv-core/skill.h"
#include "note_cache.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

Result<std::shared_ptr<const CachedNote>> read_note(int folder, const char* name) {
  std::string bytes = KIV_TRY(read_regular_file_at(folder, name, {.max_bytes = kMaxNoteFileBytes}));
  return parse_cached_note(name, bytes);
}

// Unreadable notes stay out of the list; the user hears why once per file.
std::shared_ptr<const CachedNote> read_note_or_report(const Vault& vault, int folder,
                                                      const char* name) {
  auto note = read_note(folder, name);
  if (note) return std::move(*note);
  if (vault.cache->newly_unreadable(name))
    log_line(kKivLogPrefix, (vault.root / name).string() + ": unreadable: " + note.error().message);
  return nullptr;
}

}  // namespace

Result<Vault> open_vault(const fs::path& root) {
  KIV_TRY(detail::create_folders(root / "attachments"));
  files::sweep_temp_files(root);
  write_vault_skill(root);
  Vault vault{root, std::make_shared<NoteCache>()};
  struct stat status;
  if (::stat((root / "INDEX.md").c_str(), &status) != 0) KIV_TRY(write_index(vault));
  return vault;
}

Result<std::vector<std::shared_ptr<const CachedNote>>> list_cached_notes(const Vault& vault) {
  return vault.cache->listing().list(
      vault.root, *vault.cache,
      [&vault](int folder, const char* name) { return read_note_or_report(vault, folder, name); });
}

Result<std::vector<NoteRef>> vault_list_notes(const Vault& vault) {
  auto cached = KIV_TRY(list_cached_notes(vault));
  std::vector<NoteRef> notes;
  notes.reserve(cached.size());
  for (auto& note : cached) notes.push_back(NoteRef(note, &note->record));
  return notes;
}

Result<NoteRecord> find_note(const Vault& vault, std::string_view reference) {
  std::vector<NoteRef> notes = KIV_TRY(vault_list_notes(vault));
  for (const NoteRef& record : notes) {
    if (record->note.id == reference || record->file_name == reference ||
        record->file_name == std::string(reference) + ".md")
      return *record;
  }
  bool prefix_shape = !reference.empty() && reference.size() <= 5 &&
                      std::all_of(reference.begin(), reference.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
                      });
  if (prefix_shape) {
    const NoteRecord* match = nullptr;
    int matches = 0;
    for (const NoteRef& record : notes) {
      if (record->note.id.starts_with(reference)) {
        match = record.get();
        ++matches;
      }
    }
    if (matches == 1) return *match;
  }
  return fail(ErrorKind::not_found, "no kiv " + std::string(reference));
}

Result<void> save_note(const Vault& vault, const NoteRecord& record) {
  auto id = note_id_from_file_name(record.file_name);
  if (!id || *id != record.note.id)
    return fail(ErrorKind::invalid_input, "filename does not match id");
  std::string text = note_file_text(record);
  KIV_TRY(check_note_size(text));
  const files::FileStamp written =
      KIV_TRY(files::write_file_atomic_stamped(vault.root / record.file_name, text));
  // The next listing finds the note it would read back already parsed.
  NoteCacheEntry entry;
  entry.size = written.size;
  entry.modified = std::pair(written.modified_seconds, written.modified_nanoseconds);
  entry.note = parse_cached_note(record.file_name, text).value_or(nullptr);
  vault.cache->insert(record.file_name, std::move(entry));
  return write_index(vault);
}

Result<void> touch_and_save_note(const Vault& vault, NoteRecord& record) {
  record.note.updated = now_timestamp();
  return save_note(vault, record);
}

Result<void> write_index(const Vault& vault) {
  auto notes = KIV_TRY(list_cached_notes(vault));
  return vault.cache->index_file().write(vault.root / "INDEX.md", index_text(notes));
}

}  // namespace kiv::core
