#pragma once
// Files replaced whole: readers see the old file or the new one, never a part.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "files/file_stamp.h"

namespace kiv::files {

// Files younger than this are never swept: a write may still be using them.
inline constexpr std::chrono::seconds kTempFileMaxAge{300};

// The hidden temporary file for a target: "." + name + "." + 16 lowercase
// hex digits of `random` + ".tmp", in the target's folder. "file" stands in
// for a name that is missing or not UTF-8.
std::filesystem::path temp_file_path(const std::filesystem::path& target, std::uint64_t random);

// Makes the renames and new entries in `folder` durable ("" is the current
// folder). A failure only weakens durability, so it is not reported.
void sync_folder(const std::filesystem::path& folder);

// Writes `bytes` to a new temporary file next to the target (create-new,
// 0666 before the umask), fsyncs it, renames it over the target and fsyncs
// the folder. On failure the temporary file is removed and the target is
// left as it was; the error carries the system's message ("failed to write
// whole buffer" when a write accepts nothing).
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same, also giving the stamp of the file as written (taken before the
// rename, so a change by someone else right after it cannot slip in).
Result<FileStamp> write_file_atomic_stamped(const std::filesystem::path& target,
                                            std::string_view bytes);

// The same for a file someone may keep private: the temporary file is
// created 0600 and given the target's permission bits before the rename,
// so the contents are never readable by more users than before; a new
// file stays 0600.
Result<FileStamp> write_file_atomic_keeping_mode(const std::filesystem::path& target,
                                                 std::string_view bytes);

// The same with the permission bits given: for a copy of a file that must
// be no more readable than the file it copies.
Result<FileStamp> write_file_atomic_with_mode(const std::filesystem::path& target,
                                              std::string_view bytes, mode_t mode);

// What a compare-and-replace write did.
enum class ReplaceOutcome : std::uint8_t {
  replaced,  // the target was still `expected` and now holds the bytes
  changed,   // someone else changed the target first: it is left as they left it
};

struct ReplaceResult {
  ReplaceOutcome outcome = ReplaceOutcome::replaced;
  FileStamp stamp;  // the new file's, when replaced
};

// write_file_atomic_keeping_mode for a target only while it is the file
// `expected` describes: checked after the new file is synced, and the swap
// itself exchanges the two files atomically where the file system can, so a
// writer that slips in before the swap gets its file back and the outcome
// says `changed`. (Where exchanging is not offered, a plain rename follows
// the last check.)
Result<ReplaceResult> replace_file_if_unchanged(const std::filesystem::path& target,
                                                std::string_view bytes, const FileStamp& expected);

// Deletes temporary files older than kTempFileMaxAge directly in `folder`
// (not in subfolders) whose names have the shape temp_file_path gives.
// Reports nothing: whatever cannot be read or deleted is left alone.
void sweep_temp_files(const std::filesystem::path& folder);

}  // namespace kiv::files
