/*
 * Turns the bytes of a note file into the shared, read-only record that listings use, and defines
 * the size limit check and the list order. The index line is worked out here once, so that
 * building the index needs no second look at the note.
 */
#include "cached_note.h"

#include "base/utf8.h"
#include "index_file.h"
#include "kiv-core/vault.h"

namespace kiv::core {

Result<std::shared_ptr<const CachedNote>> parse_cached_note(std::string_view name,
                                                            const std::string& bytes) {
  NoteRecord record =
      KIV_TRY(is_valid_utf8(bytes) ? parse_note_file(name, bytes)
                                   : parse_note_file(name, decode_utf8_lossy(bytes)));
  auto note = std::make_shared<CachedNote>();
  // Must come before the record is moved from on the next line.
  note->index_line = index_line(record);
  note->record = std::move(record);
  return std::shared_ptr<const CachedNote>(std::move(note));
}

Result<void> check_note_size(std::string_view text) {
  // A text of exactly the limit passes; the shift by 20 turns bytes into MiB for the message.
  if (text.size() > kMaxNoteFileBytes)
    return fail(ErrorKind::invalid_input,
                "note larger than " + std::to_string(kMaxNoteFileBytes >> 20) + " MiB");
  return {};
}

// File names break ties between equal pins and times, which keeps the sort from depending on read
// order.
bool listed_before(const NoteRecord& a, const NoteRecord& b) {
  const Note& x = a.note;
  const Note& y = b.note;
  if (x.pin != y.pin) return x.pin;
  if (x.created != y.created) return x.created > y.created;
  return a.file_name < b.file_name;
}

bool listed_before(const CachedNote& a, const CachedNote& b) {
  return listed_before(a.record, b.record);
}

}  // namespace kiv::core
