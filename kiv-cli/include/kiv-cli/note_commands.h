#pragma once
// What the command line and the tool server do to notes, in one place: the
// same rules as the main window (kiv-core's saves, INDEX.md, sections and
// tags), notes they create marked with their source.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "kiv-core/rfc3339.h"
#include "kiv-core/vault.h"

namespace kiv::cli {

// `--vault` when given, else KIV_VAULT when set and not empty, else the
// settings' "vaultPath", else ~/Documents/Kiv.
std::filesystem::path vault_folder(const std::optional<std::filesystem::path>& given);

// Opens the vault in `folder`. Without `create`, a folder that does not
// exist is an error ("no vault at ..."), so a mistyped --vault makes nothing.
Result<core::Vault> open_vault_at(const std::filesystem::path& folder, bool create);

// The inbox (not archived, done ones too), or the archive; pinned first,
// then newest first.
Result<std::vector<core::NoteRef>> listed_notes(const core::Vault& vault, bool archived);

// Every note, inbox and archive, whose text matches the query as the main
// window's search matches it.
Result<std::vector<core::NoteRef>> searched_notes(const core::Vault& vault, std::string_view query);

// "<id>\t<title>".
std::string note_line(const core::NoteRecord& record);

// The note's file, absolute.
std::filesystem::path note_path(const core::Vault& vault, const core::NoteRecord& record);

struct AddedNote {
  std::string text{};
  std::string source{};  // "cli" or "mcp"
  std::string section{};
  std::vector<std::string> tags{};
  std::optional<core::Instant> due{};
};

// Fails for text that is only white space.
Result<core::NoteRecord> add_note(const core::Vault& vault, const AddedNote& note);

Result<core::NoteRecord> set_done(const core::Vault& vault, std::string_view reference, bool done);
Result<core::NoteRecord> set_archived(const core::Vault& vault, std::string_view reference,
                                      bool archived);
// A tag typed as "#work" or " work " is "work"; an empty one is refused.
Result<core::NoteRecord> add_tag(const core::Vault& vault, std::string_view reference,
                                 std::string_view tag);
Result<core::NoteRecord> remove_tag(const core::Vault& vault, std::string_view reference,
                                    std::string_view tag);
// No name, an empty one or "inbox" files the note back into the inbox; a
// name matching an existing section but for case takes that section.
Result<core::NoteRecord> file_into_section(const core::Vault& vault, std::string_view reference,
                                           std::string_view name);
// Fails for text that is only white space.
Result<core::NoteRecord> append_text(const core::Vault& vault, std::string_view reference,
                                     std::string_view text);
// Sets `due` (and clears `reminded`, so the new time is shown); none
// removes both.
Result<core::NoteRecord> set_due(const core::Vault& vault, std::string_view reference,
                                 std::optional<core::Instant> due);

// The notes for the references, in their order; the first unknown one fails.
Result<std::vector<core::NoteRecord>> found_notes(const core::Vault& vault,
                                                  const std::vector<std::string>& references);

}  // namespace kiv::cli
