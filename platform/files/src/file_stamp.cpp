/*
 * Packs device, inode, size, modification time and change time from one stat result into a stamp;
 * the path form follows symbolic links and gives nullopt whenever stat fails, whatever the reason.
 */
#include "files/file_stamp.h"

namespace kiv::files {

FileStamp file_stamp(const struct stat& status) {
  return {
      static_cast<std::uint64_t>(status.st_dev),          static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::uint64_t>(status.st_size),         status.st_mtim.tv_sec,
      static_cast<std::uint32_t>(status.st_mtim.tv_nsec), status.st_ctim.tv_sec,
      static_cast<std::uint32_t>(status.st_ctim.tv_nsec)};
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return file_stamp(status);
}

}  // namespace kiv::files
