#include "kiv-core/vault.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "file_io.h"
#include "kiv-core/atomic_write.h"
#include "kiv-core/format.h"
#include "kiv-core/ids.h"
#include "kiv-core/skill.h"
#include "note_cache.h"
#include "system_error.h"
#include "utf8_text.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

std::optional<NoteRecord> read_note(const fs::path& path, const std::string& name) {
  auto bytes = detail::read_whole_file(path);
  if (!bytes) return std::nullopt;
  if (detail::is_valid_utf8(*bytes)) return parse_note_file(name, *bytes);
  return parse_note_file(name, detail::lossy_utf8(*bytes));
}

}  // namespace

Result<Vault> open_vault(const fs::path& root) {
  KIV_TRY(detail::create_folders(root / "attachments"));
  sweep_temp_files(root);
  write_vault_skill(root);
  Vault vault{root, std::make_shared<NoteCache>()};
  struct stat status;
  if (::stat((root / "INDEX.md").c_str(), &status) != 0) KIV_TRY(write_index(vault));
  return vault;
}

Result<std::vector<NoteRecord>> vault_list_notes(const Vault& vault) {
  std::error_code error;
  fs::directory_iterator entries(vault.root, error);
  if (error) return std::unexpected(detail::system_error(error.value()));
  std::vector<NoteRecord> notes;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return std::unexpected(detail::system_error(error.value()));
    const fs::path& path = entries->path();
    std::string name = path.filename().string();
    if (!detail::is_valid_utf8(name) || !note_id_from_file_name(name)) continue;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) continue;
    NoteCacheEntry key;
    key.size = static_cast<std::uint64_t>(status.st_size);
    key.modified = std::pair<std::int64_t, std::uint32_t>(
        status.st_mtim.tv_sec, static_cast<std::uint32_t>(status.st_mtim.tv_nsec));
    std::optional<NoteRecord> record;
    if (auto cached = vault.cache->lookup(path.string(), key)) {
      record = std::move(*cached);
    } else {
      record = read_note(path, name);
      key.record = record;
      vault.cache->insert(path.string(), std::move(key));
    }
    if (record) notes.push_back(std::move(*record));
  }
  std::stable_sort(notes.begin(), notes.end(), [](const NoteRecord& a, const NoteRecord& b) {
    if (a.note.pin != b.note.pin) return a.note.pin;
    return a.note.created > b.note.created;
  });
  return notes;
}

Result<NoteRecord> find_note(const Vault& vault, std::string_view reference) {
  std::vector<NoteRecord> notes = KIV_TRY(vault_list_notes(vault));
  for (const NoteRecord& record : notes) {
    if (record.note.id == reference || record.file_name == reference ||
        record.file_name == std::string(reference) + ".md")
      return record;
  }
  bool prefix_shape = !reference.empty() && reference.size() <= 5 &&
                      std::all_of(reference.begin(), reference.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
                      });
  if (prefix_shape) {
    const NoteRecord* match = nullptr;
    int matches = 0;
    for (const NoteRecord& record : notes) {
      if (record.note.id.starts_with(reference)) {
        match = &record;
        ++matches;
      }
    }
    if (matches == 1) return *match;
  }
  return fail(ErrorKind::not_found, "no kiv " + std::string(reference));
}

Result<void> save_note(const Vault& vault, const NoteRecord& record) {
  auto id = note_id_from_file_name(record.file_name);
  if (!id || *id != record.note.id) return fail(ErrorKind::invalid_input, "filename does not match id");
  KIV_TRY(write_file_atomic(vault.root / record.file_name, note_file_text(record)));
  return write_index(vault);
}

Result<void> touch_and_save_note(const Vault& vault, NoteRecord& record) {
  record.note.updated = now_timestamp();
  return save_note(vault, record);
}

std::string index_text(const std::vector<NoteRecord>& notes) {
  std::string text(kIndexHeader);
  for (const NoteRecord& record : notes) {
    if (record.note.archived) continue;
    std::string_view strike = record.note.done ? "~~" : "";
    text += "- [";
    text += strike;
    text += note_title(record.body);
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

Result<void> write_index(const Vault& vault) {
  std::vector<NoteRecord> notes = KIV_TRY(vault_list_notes(vault));
  std::string text = index_text(notes);
  fs::path path = vault.root / "INDEX.md";
  auto current = detail::read_whole_file(path);
  if (current && *current == text) return {};
  return write_file_atomic(path, text);
}

}  // namespace kiv::core
