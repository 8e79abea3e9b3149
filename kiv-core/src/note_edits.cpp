/*
 * Changes a stored note under the vault's update lock and normalises what a user types as a
 * paragraph, tag or section. The text helpers touch no files, so they can be used inside the
 * change passed to edit_note.
 */
#include "kiv-core/note_edits.h"

#include "note_cache.h"
#include "unicode_chars.h"

namespace kiv::core {

Result<NoteRecord> edit_note(const Vault& vault, std::string_view reference,
                             const std::function<void(NoteRecord&)>& change) {
  // Taken before the note is looked up and held until it is saved, so `change` must not take this
  // mutex again.
  std::unique_lock<std::mutex> lock(vault.cache->update_mutex());
  NoteRecord record = KIV_TRY(find_note(vault, reference));
  const NoteRecord before = record;
  change(record);
  // The id and the file name stay what they are, whatever the change did.
  record.file_name = before.file_name;
  record.note.id = before.note.id;
  // Compared after the id and file name are restored: a change to those alone counts as none, and
  // the note is neither touched nor saved.
  if (record == before) return record;
  KIV_TRY(touch_and_save_note(vault, record));
  return record;
}

void append_paragraph(std::string& body, std::string_view text) {
  text = detail::trim(text);
  if (text.empty()) return;
  // Noted before the body is cut, which loses the final line break. Body "  a \n" with text "b"
  // becomes "  a\n\nb\n".
  const bool ends_line = body.ends_with('\n');
  const std::string_view kept = detail::trim(body);
  if (kept.empty()) {
    body.assign(text);
  } else {
    // White space before the body's text is the writer's; only the end joins.
    body.resize(static_cast<std::size_t>(kept.data() - body.data()) + kept.size());
    body += "\n\n";
    body += text;
  }
  if (ends_line) body += '\n';
}

std::string typed_tag(std::string_view text) {
  text = detail::trim(text);
  while (text.starts_with('#')) text.remove_prefix(1);
  return std::string(text);
}

std::optional<std::string> section_key(std::string_view text,
                                       const std::vector<std::string>& known) {
  const std::string typed(detail::trim(text));
  if (typed.empty()) return std::nullopt;
  const std::string lowered = detail::to_lower(typed);
  if (lowered == "inbox") return std::nullopt;
  // With "Work" known, " work " gives "Work"; an unknown name keeps its typed case.
  for (const std::string& name : known)
    if (detail::to_lower(name) == lowered) return name;
  return typed;
}

}  // namespace kiv::core
