/*
 * Changes existing notes by reading the record, altering it and saving it whole. Each such change
 * holds the cache's update mutex from the read to the save, so that two callers sharing a cache
 * cannot overwrite each other's fields. Adding images and merging also renew `updated`; reminders,
 * image texts and suggested tags are saved without touching it. Creating a plain text note alters
 * no existing note and takes no lock.
 */
#include "kiv-core/vault_updates.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/utf8.h"
#include "kiv-core/format.h"
#include "kiv-core/ids.h"
#include "kiv-core/rfc3339.h"
#include "note_cache.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

// The caller must keep the returned lock in a named variable until its save is done. The mutex is
// not recursive: a function here that holds it must not call another that takes it. The vault must
// have a cache.
std::unique_lock<std::mutex> lock_updates(const Vault& vault) {
  return std::unique_lock<std::mutex>(vault.cache->update_mutex());
}

// Matches the full id only, unlike find_note, which also accepts file names and prefixes. Returns
// a copy, as the listed records are shared and read-only; an empty result means no such note, an
// error means the listing failed.
Result<std::optional<NoteRecord>> listed_note(const Vault& vault, std::string_view id) {
  auto notes = KIV_TRY(vault_list_notes(vault));
  for (const NoteRef& note : notes)
    if (note->note.id == id) return std::optional<NoteRecord>(*note);
  return std::optional<NoteRecord>();
}

Result<NoteRecord> required_note(const Vault& vault, std::string_view id) {
  auto note = KIV_TRY(listed_note(vault, id));
  if (!note) return fail(ErrorKind::not_found, "no kiv " + std::string(id));
  return std::move(*note);
}

// One line: white-space runs become single blanks, at most the limit.
std::string clean_image_text(std::string_view text) {
  // Working on code points keeps the cut below from splitting a character.
  std::u32string code_points = detail::to_code_points(text);
  std::u32string out;
  bool pending_space = false;
  for (char32_t c : code_points) {
    if (detail::is_white_space(c)) {
      // A blank is only noted here and written before the next visible character, so blanks at
      // either end vanish: "  a \n b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += U' ';
    pending_space = false;
    out += c;
  }
  // The cut can fall right after a blank, so the end is trimmed once more.
  if (out.size() > kMaxImageTextChars) out.resize(kMaxImageTextChars);
  while (!out.empty() && detail::is_white_space(out.back())) out.pop_back();
  return detail::to_utf8(out);
}

}  // namespace

Result<NoteRecord> add_images_to_note(const Vault& vault, std::string_view reference,
                                      const std::vector<AttachmentSource>& images) {
  auto lock = lock_updates(vault);
  NoteRecord record = KIV_TRY(find_note(vault, reference));
  std::vector<std::string> stored;
  for (const AttachmentSource& source : images)
    if (auto path = store_attachment(vault.root, record.note.id, source, false))
      stored.push_back(*path);
  // If no image could be stored, nothing is saved and `updated` stays as it was.
  if (stored.empty()) return record;
  record.note.images.insert(record.note.images.end(), stored.begin(), stored.end());
  KIV_TRY(touch_and_save_note(vault, record));
  return record;
}

// Returns the note only if this call marked it and the save succeeded, so one due time is handed
// out once; an empty result means there is nothing to remind of.
Result<std::optional<NoteRecord>> mark_reminded(const Vault& vault, std::string_view id,
                                                std::chrono::system_clock::time_point now) {
  auto lock = lock_updates(vault);
  auto found = KIV_TRY(listed_note(vault, id));
  if (!found) return std::optional<NoteRecord>();
  NoteRecord& record = *found;
  const Note& note = record.note;
  // `reminded` holds the due time last reminded of. Moving `due` makes the two differ and the note
  // can remind again; with both empty they are equal and it stays quiet.
  if (note.archived || note.done || note.reminded == note.due) return std::optional<NoteRecord>();
  auto due = parse_rfc3339(note.due);
  // The exact due moment already counts; a due time that does not parse never reminds.
  if (!due || now < *due) return std::optional<NoteRecord>();
  record.note.reminded = note.due;
  KIV_TRY(save_note(vault, record));
  return found;
}

Result<void> set_image_text(const Vault& vault, std::string_view id,
                            const std::vector<std::pair<std::string, std::string>>& texts) {
  auto lock = lock_updates(vault);
  NoteRecord record = KIV_TRY(required_note(vault, id));
  std::set<std::string> names;
  for (const std::string& image : record.note.images) {
    // Texts are keyed by bare file name, whatever folder the stored path gives.
    std::string name = std::filesystem::path(image).filename().string();
    if (is_valid_utf8(name)) names.insert(name);
  }
  for (const auto& [name, text] : texts) record.note.image_text[name] = clean_image_text(text);
  // Runs after the new texts are in, so it also drops a text whose image has left the note in the
  // meantime.
  std::erase_if(record.note.image_text,
                [&](const auto& entry) { return !names.contains(entry.first); });
  return save_note(vault, record);
}

Result<void> set_suggested_tags(const Vault& vault, std::string_view id,
                                const std::vector<std::string>& suggestions) {
  auto lock = lock_updates(vault);
  NoteRecord record = KIV_TRY(required_note(vault, id));
  std::set<std::string> existing;
  // Lower case on both sides: the tag "Work" rules out the suggestion "work". Suggestions that
  // stay keep their own spelling.
  for (const std::string& tag : record.note.tags) existing.insert(detail::to_lower(tag));
  record.note.suggested_tags.clear();
  for (const std::string& suggestion : suggestions)
    if (!existing.contains(detail::to_lower(suggestion)))
      record.note.suggested_tags.push_back(suggestion);
  return save_note(vault, record);
}

// Joins the notes in the order of `ids`, skipping ids that are not listed. With fewer than two
// found, nothing is written and the result is empty.
Result<std::optional<NoteRecord>> merge_notes(const Vault& vault,
                                              const std::vector<std::string>& ids,
                                              const std::optional<std::string>& section) {
  auto lock = lock_updates(vault);
  auto listed = KIV_TRY(vault_list_notes(vault));
  std::vector<NoteRecord> picked;
  for (const std::string& id : ids) {
    auto found = std::find_if(listed.begin(), listed.end(),
                              [&](const NoteRef& n) { return n->note.id == id; });
    if (found != listed.end()) picked.push_back(**found);
  }
  if (picked.size() < 2) return std::optional<NoteRecord>();

  MergedNote merged = merge_note_content(picked);
  NewNote input;
  input.body = merged.body;
  input.source = merged.source;
  input.url = merged.url;
  input.page = merged.page;
  input.transcript = merged.transcript;
  input.tags = merged.tags;
  input.pin = merged.pin;
  // A given section wins even if it is empty; otherwise the first picked note decides.
  input.section = section ? *section : picked.front().note.section;
  for (const std::string& image : merged.images) input.images.push_back(AttachmentFile{image});
  for (const std::string& audio : merged.audio) input.audio.push_back(AttachmentFile{audio});
  NoteRecord created = KIV_TRY(create_note(vault, input));

  // Archived only after the merged note is written, so a failed create leaves the sources as they
  // were.
  for (NoteRecord& record : picked) {
    record.note.archived = true;
    KIV_TRY(touch_and_save_note(vault, record));
  }
  return std::optional<NoteRecord>(std::move(created));
}

Result<NoteRecord> create_text_note(const Vault& vault, std::string body, std::string source) {
  NewNote input;
  input.body = std::move(body);
  input.source = std::move(source);
  return create_note(vault, input);
}

}  // namespace kiv::core
