/*
 * Carries out the note commands on a vault: opening it, listing, searching, adding and editing
 * notes. Edits share one path: the input is checked or converted first, then core::edit_note gets
 * the note's reference and a small function that changes the record. Bad input is therefore
 * refused before any note is touched. The functions keep no state between calls, and failures come
 * back as a Result.
 */
#include "kiv-cli/note_commands.h"

#include <algorithm>
#include <system_error>

#include "kiv-core/format.h"
#include "kiv-core/note_edits.h"
#include "kiv-core/note_filter.h"
#include "kiv-core/reminders.h"
#include "kiv-core/settings.h"

namespace kiv::cli {
namespace {

namespace fs = std::filesystem;

// Covers the space and the codes from tab to carriage return, 9 to 13, whatever the locale. Empty
// text counts as white space too, so one test refuses both.
bool only_white_space(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

fs::path vault_folder(const std::optional<fs::path>& given) {
  if (given) return *given;
  return core::vault_dir();
}

// Without create, a missing folder or a plain file is refused before core::open_vault sees it. The
// error_code form of is_directory reports failure as false instead of throwing.
Result<core::Vault> open_vault_at(const fs::path& folder, bool create) {
  std::error_code error;
  if (!create && !fs::is_directory(folder, error))
    return fail(ErrorKind::not_found, "no vault at " + folder.string());
  return core::open_vault(folder);
}

// Gives either the archive or the rest, never both, in the order the vault lists them.
Result<std::vector<core::NoteRef>> listed_notes(const core::Vault& vault, bool archived) {
  auto notes = KIV_TRY(core::vault_list_notes(vault));
  std::vector<core::NoteRef> shown;
  for (core::NoteRef& note : notes)
    if (note->note.archived == archived) shown.push_back(std::move(note));
  return shown;
}

// Unlike listed_notes this doesn't look at the archived flag, so matches come from inbox and
// archive alike.
Result<std::vector<core::NoteRef>> searched_notes(const core::Vault& vault,
                                                  std::string_view query) {
  auto notes = KIV_TRY(core::vault_list_notes(vault));
  std::erase_if(
      notes, [&](const core::NoteRef& note) { return !core::note_matches_search(*note, query); });
  return notes;
}

std::string note_line(const core::NoteRecord& record) {
  return record.note.id + "\t" + core::note_title(record.body);
}

// A relative root is joined to the working directory: "notes" under /home/u gives /home/u/notes/
// and the file name. If that can't be worked out, the root is used as given.
fs::path note_path(const core::Vault& vault, const core::NoteRecord& record) {
  std::error_code error;
  fs::path root = fs::absolute(vault.root, error);
  if (error) root = vault.root;
  return root / record.file_name;
}

Result<core::NoteRecord> add_note(const core::Vault& vault, const AddedNote& note) {
  if (only_white_space(note.text)) return fail(ErrorKind::invalid_input, "the note has no text");
  core::NewNote input;
  // Trimmed as the composer trims what is typed.
  core::append_paragraph(input.body, note.text);
  input.source = note.source;
  input.section = note.section;
  for (const std::string& tag : note.tags) {
    // Duplicates are looked for after typed_tag, so two spellings that it turns into the same tag
    // are stored once. Tags that come out empty are skipped, where add_tag reports an error.
    std::string typed = core::typed_tag(tag);
    if (!typed.empty() && std::ranges::find(input.tags, typed) == input.tags.end())
      input.tags.push_back(std::move(typed));
  }
  if (note.due) input.due = core::utc_timestamp_text(*note.due);
  return core::create_note(vault, input);
}

Result<core::NoteRecord> set_done(const core::Vault& vault, std::string_view reference, bool done) {
  return core::edit_note(vault, reference,
                         [done](core::NoteRecord& record) { record.note.done = done; });
}

Result<core::NoteRecord> set_archived(const core::Vault& vault, std::string_view reference,
                                      bool archived) {
  return core::edit_note(vault, reference,
                         [archived](core::NoteRecord& record) { record.note.archived = archived; });
}

Result<core::NoteRecord> add_tag(const core::Vault& vault, std::string_view reference,
                                 std::string_view tag) {
  const std::string typed = core::typed_tag(tag);
  if (typed.empty()) return fail(ErrorKind::invalid_input, "the tag is empty");
  return core::edit_note(vault, reference, [&](core::NoteRecord& record) {
    std::vector<std::string>& tags = record.note.tags;
    // Adding a tag the note already has leaves its list as it was, and is no error.
    if (std::ranges::find(tags, typed) == tags.end()) tags.push_back(typed);
  });
}

// Compares in the same typed_tag form that add_tag stores. A tag the note lacks is no error; the
// list just stays unchanged.
Result<core::NoteRecord> remove_tag(const core::Vault& vault, std::string_view reference,
                                    std::string_view tag) {
  const std::string typed = core::typed_tag(tag);
  return core::edit_note(vault, reference,
                         [&](core::NoteRecord& record) { std::erase(record.note.tags, typed); });
}

Result<core::NoteRecord> file_into_section(const core::Vault& vault, std::string_view reference,
                                           std::string_view name) {
  const auto notes = KIV_TRY(core::vault_list_notes(vault));
  // The name is resolved against the sections already in use. When section_key yields nothing, the
  // section becomes empty, which files the note back into the inbox.
  const std::string section = core::section_key(name, core::section_names(notes)).value_or("");
  return core::edit_note(vault, reference,
                         [&](core::NoteRecord& record) { record.note.section = section; });
}

Result<core::NoteRecord> append_text(const core::Vault& vault, std::string_view reference,
                                     std::string_view text) {
  if (only_white_space(text)) return fail(ErrorKind::invalid_input, "there is no text to append");
  return core::edit_note(vault, reference, [&](core::NoteRecord& record) {
    core::append_paragraph(record.body, text);
  });
}

// No due time stores an empty string, which clears the reminder.
Result<core::NoteRecord> set_due(const core::Vault& vault, std::string_view reference,
                                 std::optional<core::Instant> due) {
  const std::string text = due ? core::utc_timestamp_text(*due) : std::string();
  return core::edit_note(vault, reference, [&](core::NoteRecord& record) {
    record.note.due = text;
    // Cleared with every change of the due time, so that what was recorded for the earlier
    // reminder isn't carried over to the new one.
    record.note.reminded.clear();
  });
}

// All or nothing: the first reference that can't be found fails the whole call. Order and repeats
// are kept, so naming a note twice returns it twice.
Result<std::vector<core::NoteRecord>> found_notes(const core::Vault& vault,
                                                  const std::vector<std::string>& references) {
  std::vector<core::NoteRecord> notes;
  for (const std::string& reference : references)
    notes.push_back(KIV_TRY(core::find_note(vault, reference)));
  return notes;
}

}  // namespace kiv::cli
