#include "kiv-core/vault.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_read.h"
#include "base/log.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/format.h"
#include "kiv-core/ids.h"
#include "kiv-core/skill.h"
#include "note_cache.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

class Folder {
 public:
  explicit Folder(const fs::path& path) : m_dir(::opendir(path.c_str())) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (m_dir) ::closedir(m_dir);
  }
  DIR* get() const { return m_dir; }

 private:
  DIR* m_dir;
};

// The list reads every note whole, so a huge file (or one growing without end)
// is refused rather than allowed to take the memory of the whole program.
constexpr std::uint64_t kMaxNoteBytes = 32ull << 20;

Result<std::shared_ptr<const CachedNote>> read_note(int folder, const char* name) {
  std::string bytes = KIV_TRY(read_regular_file_at(folder, name, {.max_bytes = kMaxNoteBytes}));
  NoteRecord record =
      KIV_TRY(is_valid_utf8(bytes) ? parse_note_file(name, bytes)
                                   : parse_note_file(name, decode_utf8_lossy(bytes)));
  auto note = std::make_shared<CachedNote>();
  note->title = note_title(record.body);
  note->record = std::move(record);
  return note;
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
  Folder folder(vault.root);
  if (!folder.get()) return std::unexpected(system_error(errno));
  int folder_fd = ::dirfd(folder.get());
  std::vector<std::shared_ptr<const CachedNote>> notes;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(folder.get());
    if (!entry) {
      if (errno != 0) return std::unexpected(system_error(errno));
      break;
    }
    std::string_view name = entry->d_name;
    if (!note_id_from_file_name(name)) continue;  // the shape implies valid UTF-8
    struct stat status;
    if (::fstatat(folder_fd, entry->d_name, &status, 0) != 0) continue;
    NoteCacheEntry key;
    key.size = static_cast<std::uint64_t>(status.st_size);
    key.modified = std::pair<std::int64_t, std::uint32_t>(
        status.st_mtim.tv_sec, static_cast<std::uint32_t>(status.st_mtim.tv_nsec));
    std::shared_ptr<const CachedNote> note;
    if (auto cached = vault.cache->lookup(name, key)) {
      note = std::move(*cached);
    } else {
      note = read_note_or_report(vault, folder_fd, entry->d_name);
      key.note = note;
      vault.cache->insert(std::string(name), std::move(key));
    }
    if (note) notes.push_back(std::move(note));
  }
  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
    if (a->record.note.pin != b->record.note.pin) return a->record.note.pin;
    return a->record.note.created > b->record.note.created;
  });
  return notes;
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
  KIV_TRY(files::write_file_atomic(vault.root / record.file_name, note_file_text(record)));
  return write_index(vault);
}

Result<void> touch_and_save_note(const Vault& vault, NoteRecord& record) {
  record.note.updated = now_timestamp();
  return save_note(vault, record);
}

namespace {

std::string index_text(const std::vector<std::shared_ptr<const CachedNote>>& notes) {
  std::string text(kIndexHeader);
  for (const auto& cached : notes) {
    const NoteRecord& record = cached->record;
    if (record.note.archived) continue;
    std::string_view strike = record.note.done ? "~~" : "";
    text += "- [";
    text += strike;
    text += cached->title;
    text += strike;
    text += "](./";
    text += record.file_name;
    text += ")";
    if (record.note.pin) text += " \xE2\x9C\xA6";
    for (const std::string& tag : record.note.tags) {
      text += " `";
      text += tag;
      text += "`";
    }
    text += "\n";
  }
  return text;
}

}  // namespace

Result<void> write_index(const Vault& vault) {
  auto notes = KIV_TRY(list_cached_notes(vault));
  std::string text = index_text(notes);
  fs::path path = vault.root / "INDEX.md";
  auto current = detail::read_whole_file(path);
  if (current && *current == text) return {};
  return files::write_file_atomic(path, text);
}

}  // namespace kiv::core
