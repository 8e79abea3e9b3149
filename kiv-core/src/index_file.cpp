/*
 * Builds the text of INDEX.md from the notes' ready-made lines and writes it only when it differs
 * from what the file holds. The stamp decides whether the remembered bytes can be compared in
 * place of the file.
 */
#include "index_file.h"

#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/format.h"
#include "kiv-core/vault.h"

namespace kiv::core {

std::string index_line(const NoteRecord& record) {
  if (record.note.archived) return {};
  std::string_view strike = record.note.done ? "~~" : "";
  std::string line = "- [";
  line += strike;
  line += note_title(record.body);
  line += strike;
  line += "](./";
  line += record.file_name;
  line += ")";
  if (record.note.pin) line += " \xE2\x9C\xA6";
  for (const std::string& tag : record.note.tags) {
    // Agents read the index line by line: tags past a sane line length stay
    // in the note only.
    if (line.size() + tag.size() + 3 > kMaxIndexLineBytes) break;
    line += " `";
    line += tag;
    line += "`";
  }
  line += "\n";
  return line;
}

std::string index_text(const std::vector<std::shared_ptr<const CachedNote>>& notes) {
  std::size_t size = kIndexHeader.size();
  for (const auto& note : notes) size += note->index_line.size();
  std::string text;
  text.reserve(size);
  text += kIndexHeader;
  for (const auto& note : notes) text += note->index_line;
  return text;
}

Result<void> IndexFile::write(const std::filesystem::path& path, std::string text) {
  std::lock_guard lock(m_mutex);
  // Taken before the file is read: if the file changes in between, the stored stamp is out of date
  // and the next call reads it again.
  const std::optional<files::FileStamp> now = files::file_stamp(path);
  const bool known = now && now == m_stamp;
  if (known && m_bytes == text) return {};
  if (!known) {
    auto current = detail::read_whole_file(path);
    if (current && *current == text) {
      m_bytes = std::move(text);
      m_stamp = now;
      return {};
    }
  }
  // Forgets the stamp before writing, so that after a failed write the next call reads the file
  // and does not rely on the old copy.
  m_stamp.reset();
  const files::FileStamp written = KIV_TRY(files::write_file_atomic_stamped(path, text));
  m_bytes = std::move(text);
  m_stamp = written;
  return {};
}

}  // namespace kiv::core
