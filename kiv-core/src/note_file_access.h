#pragma once
// Where a note's bytes live, and reading them as one settled version.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/file_stamp.h"

namespace kiv::core::detail {

// The file holding the note `file_name`: the entry itself, or, when it is a
// symbolic link, the file it leads to, which must lie inside the vault
// (invalid_input "a link to a file outside the vault" otherwise, so a link
// planted in a shared folder never exposes a private file). not_found when
// there is no such entry or the link leads nowhere.
Result<std::filesystem::path> note_file_path(const std::filesystem::path& root,
                                             std::string_view file_name);

// True when `file_name` in the vault is a symbolic link (whether or not it
// leads anywhere).
bool is_symbolic_link(const std::filesystem::path& root, std::string_view file_name);

// The path with every link and "." or ".." resolved; nothing when it does
// not lead to an existing file or folder.
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

struct SettledFile {
  files::FileStamp stamp;
  std::string bytes;
};

// The bytes of the regular file at `path` when they are one version: the
// path still names the file opened, unchanged, once it is read; nothing when
// it changed meanwhile. `inside`, when given, is the canonical vault folder
// the file opened must lie in (checked on the open file, so a link swapped
// between the check and the open is caught too).
Result<std::optional<SettledFile>> read_settled_file(
    const std::filesystem::path& path, std::uint64_t max_bytes,
    const std::optional<std::filesystem::path>& inside = std::nullopt);

// What read_settled_entry found at a folder's entry.
struct SettledEntry {
  // Empty when the file changed while it was read, or when it is a link.
  std::optional<SettledFile> file;
  // The entry is a symbolic link: read_settled_file, given where it leads
  // and the vault folder, reads it with the check a link needs.
  bool link = false;
};

// read_settled_file for the entry `name` of the open folder `folder`,
// opened through the folder without following a link: a file reached that
// way is one of the folder's own entries, so neither its path from the
// root nor where the kernel says it lies needs asking.
Result<SettledEntry> read_settled_entry(int folder, const char* name, std::uint64_t max_bytes);

// Whether the file's status changed less than `window` ago (a change time
// in the future, from another machine's clock, counts as long ago).
bool changed_within(const files::FileStamp& stamp, std::chrono::nanoseconds window);

// Whether the text opens front matter ("---" line) and never closes it: a
// file caught while being written.
bool front_matter_unclosed(std::string_view text);

}  // namespace kiv::core::detail
