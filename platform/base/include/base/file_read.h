#pragma once
// Reading a whole file that someone else may have swapped for something that
// is no file: a FIFO or a device never blocks or floods the reader, a symbolic
// link is refused where the caller asks, and a size limit keeps one file from
// taking all memory. Every untrusted file the programs read goes through here.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kiv {

// Larger files are refused unless the caller sets its own limit.
inline constexpr std::uint64_t kDefaultMaxFileBytes = 64ull << 20;

struct FileReadOptions {
  std::uint64_t max_bytes = kDefaultMaxFileBytes;
  // False refuses a symbolic link in the last component (O_NOFOLLOW).
  bool follow_links = true;
};

// The bytes of a regular file. Errors (messages without the path, which the
// caller knows): not_found for a missing file, permission when it may not be
// read, invalid_input for "not a regular file" (a FIFO, device, folder or a
// refused link) and for "larger than N MiB", io for failed reads and for
// running out of memory.
Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      const FileReadOptions& options = {});

// The same for `name` inside the folder open as `folder_fd`.
Result<std::string> read_regular_file_at(int folder_fd, const char* name,
                                         const FileReadOptions& options = {});

// The open descriptor of a regular file within the limit (for readers that
// must read into their own buffer, such as a wiping one for secrets); the same
// errors. The limit is checked against the size when opened only.
Result<UniqueFd> open_regular_file(const std::filesystem::path& path,
                                   const FileReadOptions& options = {});

// The same for a descriptor the caller opened (it stays open).
Result<std::string> read_regular_fd(int fd, std::uint64_t max_bytes = kDefaultMaxFileBytes);

}  // namespace kiv
