#include "kiv-core/vault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "base/file_read.h"
#include "base/log.h"
#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/ids.h"
#include "kiv-core/skill.h"
#include "note_cache.h"
#include "note_file_access.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

using detail::SettledFile;

// The vault folder with every link resolved, worked out at the first link
// read (from any of the listing's threads), so a listing of plain files
// never asks.
class RealRoot {
 public:
  explicit RealRoot(const fs::path& root) : m_root(root) {}
  const std::optional<fs::path>& get() {
    std::call_once(m_resolved, [this] { m_real = detail::real_path(m_root); });
    return m_real;
  }

 private:
  const fs::path& m_root;
  std::once_flag m_resolved;
  std::optional<fs::path> m_real;
};

// A note-named link leading out of the vault is never read: in a shared or
// synced folder anyone could plant one to a private file.
Result<std::optional<SettledFile>> read_note_link(const Vault& vault, RealRoot& inside,
                                                  const char* name) {
  const fs::path path = KIV_TRY(detail::note_file_path(vault.root, name));
  return detail::read_settled_file(path, kMaxNoteFileBytes, inside.get());
}

// A plain file is read through the open folder; only a link takes the
// checked road.
Result<std::optional<std::shared_ptr<const CachedNote>>> read_note(const Vault& vault, int folder,
                                                                   RealRoot& inside,
                                                                   const char* name) {
  detail::SettledEntry entry = KIV_TRY(detail::read_settled_entry(folder, name, kMaxNoteFileBytes));
  auto file = entry.link ? KIV_TRY(read_note_link(vault, inside, name)) : std::move(entry.file);
  if (!file) return std::optional<std::shared_ptr<const CachedNote>>();
  // A note that does not parse stays out at once, as a full rescan would
  // leave it out; only a file that changed while read waits for the next
  // listing.
  return std::optional(KIV_TRY(parse_cached_note(name, file->bytes)));
}

// Unreadable notes stay out of the list; the user hears why once per file.
NoteRead read_note_or_report(const Vault& vault, int folder, RealRoot& inside, const char* name) {
  auto note = read_note(vault, folder, inside, name);
  if (note && !*note) return {nullptr, false};
  if (note) return {std::move(**note), true};
  if (vault.cache->newly_unreadable(name)) {
    const bool outside = note.error().kind == ErrorKind::invalid_input &&
                         detail::is_symbolic_link(vault.root, name) &&
                         note.error().message == "a link to a file outside the vault";
    log_line(kKivLogPrefix, (vault.root / name).string() +
                                (outside ? ": not listed: " : ": unreadable: ") +
                                note.error().message);
  }
  return {nullptr, true};
}

}  // namespace

Result<Vault> open_vault(const fs::path& root, TempFileSweep sweep) {
  KIV_TRY(detail::create_folders(root / "attachments"));
  if (sweep == TempFileSweep::at_open) files::sweep_temp_files(root);
  write_vault_skill(root);
  Vault vault{root, std::make_shared<NoteCache>()};
  struct stat status;
  if (::stat((root / "INDEX.md").c_str(), &status) != 0) KIV_TRY(write_index(vault));
  return vault;
}

Result<std::vector<std::shared_ptr<const CachedNote>>> list_cached_notes(const Vault& vault) {
  RealRoot inside(vault.root);
  return vault.cache->listing().list(vault.root, *vault.cache, [&](int folder, const char* name) {
    return read_note_or_report(vault, folder, inside, name);
  });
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
  remember_written_note(*vault.cache, record.file_name, written, text);
  return write_index(vault);
}

Result<void> touch_and_save_note(const Vault& vault, NoteRecord& record) {
  record.note.updated = now_timestamp();
  return save_note(vault, record);
}

namespace {

Result<void> write_index_now(const Vault& vault) {
  auto notes = KIV_TRY(list_cached_notes(vault));
  return vault.cache->index_file().write(vault.root / "INDEX.md", index_text(notes));
}

}  // namespace

Result<void> write_index(const Vault& vault) {
  if (IndexWorker* worker = vault.cache->index_worker()) {
    worker->request();
    return {};
  }
  return write_index_now(vault);
}

void write_index_in_background(const Vault& vault) {
  if (!vault.cache) return;
  // The worker lives inside the cache: its vault must not own the cache, or
  // the cache would never go.
  NoteCache* cache = vault.cache.get();
  Vault unowned{vault.root, std::shared_ptr<NoteCache>(std::shared_ptr<void>(), cache)};
  IndexWorker& worker = cache->start_index_worker([unowned] {
    auto written = write_index_now(unowned);
    if (!written)
      log_line(kKivLogPrefix,
               (unowned.root / "INDEX.md").string() + ": " + written.error().message);
    return written;
  });
  worker.request();
}

Result<void> flush_index(const Vault& vault) {
  if (!vault.cache) return {};
  if (IndexWorker* worker = vault.cache->index_worker()) return worker->flush();
  return {};
}

}  // namespace kiv::core
