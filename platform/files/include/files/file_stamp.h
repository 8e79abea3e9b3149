#pragma once
// What tells one version of a file from another without reading it.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kiv::files {

// A file's identity (device and inode), size and modification time. Two
// equal stamps mean the same file, unchanged unless someone set its time back
// on purpose.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::uint32_t modified_nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const struct stat& status);

// The stamp of the file at `path` (links followed); nothing when its status
// cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace kiv::files
