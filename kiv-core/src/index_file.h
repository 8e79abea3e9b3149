#pragma once
// INDEX.md: its text, and the copy this process last wrote or read, so that
// an unchanged index is recognised without reading the file back.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "cached_note.h"
#include "files/file_stamp.h"

namespace kiv::core {

// No INDEX.md line (before its line feed) is longer than this, however
// long the note's title or tags: titles are cut (see note_title), and tags
// that would pass it are left out.
inline constexpr std::size_t kMaxIndexLineBytes = 1024;

// A note's line, ended by a line feed; empty for an archived note.
std::string index_line(const NoteRecord& record);

// The header, then the notes' lines in list order.
std::string index_text(const std::vector<std::shared_ptr<const CachedNote>>& notes);

class IndexFile {
 public:
  // Replaces the file atomically unless it already holds exactly `text`.
  // The remembered copy stands in for the file while the file's stamp is
  // the one it had when written or read here; otherwise the file is read.
  Result<void> write(const std::filesystem::path& path, std::string text);

 private:
  // Held across the comparison and the write, so the remembered copy and
  // stamp always describe one version of the file.
  std::mutex m_mutex;
  std::string m_bytes;
  std::optional<files::FileStamp> m_stamp;
};

}  // namespace kiv::core
