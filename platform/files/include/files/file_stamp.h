#pragma once
// What tells one version of a file from another without reading it.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kiv::files {

// A file's identity (device and inode), size, modification time and status
// change time. Two equal stamps mean the same file, unchanged: a writer can
// set the modification time back (rsync -t, cp -p, a restore), but not the
// change time, which every write, rename and chmod moves.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::uint32_t modified_nanoseconds = 0;
  std::int64_t changed_seconds = 0;
  std::uint32_t changed_nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const struct stat& status);

// The stamp of the file at `path` (links followed); nothing when its status
// cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace kiv::files
