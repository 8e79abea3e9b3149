/*
 * Reads regular files whole, testing type and size on the open descriptor rather than the path, so
 * a path swapped after the open changes nothing. The path functions pass the descriptor and errno
 * on to checked, which takes ownership. Reading ends in read_regular_fd, which tests again because
 * callers may also hand it a descriptor of their own.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include "base/system_error.h"

namespace kiv {
namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
int open_flags(const FileReadOptions& options) {
  // O_NOCTTY keeps a terminal opened by this path from becoming the program's controlling
  // terminal.
  return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (options.follow_links ? 0 : O_NOFOLLOW);
}

std::string too_large(std::uint64_t max_bytes) {
  // The shift turns bytes into whole MiB and drops any fraction: 64 << 20 bytes reads as 64.
  return "larger than " + std::to_string(max_bytes >> 20) + " MiB";
}

Result<UniqueFd> checked(int fd, int open_errno, const FileReadOptions& options) {
  // ELOOP is what O_NOFOLLOW gives for a link.
  if (fd < 0 && open_errno == ELOOP && !options.follow_links)
    return fail(ErrorKind::invalid_input, "not a regular file (a symbolic link)");
  if (fd < 0) return std::unexpected(system_error(open_errno));
  // Owned from here on, so each error return below closes the descriptor.
  UniqueFd owner(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(system_error(errno));
  if (!S_ISREG(status.st_mode)) return fail(ErrorKind::invalid_input, "not a regular file");
  if (static_cast<std::uint64_t>(status.st_size) > options.max_bytes)
    return fail(ErrorKind::invalid_input, too_large(options.max_bytes));
  return owner;
}

Result<std::string> read_opened(int fd, int open_errno, const FileReadOptions& options) {
  // The owner must live until the read returns, since read_regular_fd only borrows the descriptor.
  UniqueFd owner = KIV_TRY(checked(fd, open_errno, options));
  return read_regular_fd(owner.get(), options.max_bytes);
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      const FileReadOptions& options) {
  int fd = ::open(path.c_str(), open_flags(options));
  return read_opened(fd, errno, options);
}

Result<UniqueFd> open_regular_file(const std::filesystem::path& path,
                                   const FileReadOptions& options) {
  int fd = ::open(path.c_str(), open_flags(options));
  return checked(fd, errno, options);
}

Result<std::string> read_regular_file_at(int folder_fd, const char* name,
                                         const FileReadOptions& options) {
  int fd = ::openat(folder_fd, name, open_flags(options));
  return read_opened(fd, errno, options);
}

// Reading starts at the descriptor's current offset and moves it.
Result<std::string> read_regular_fd(int fd, std::uint64_t max_bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(system_error(errno));
  if (!S_ISREG(status.st_mode)) return fail(ErrorKind::invalid_input, "not a regular file");
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > max_bytes) return fail(ErrorKind::invalid_input, too_large(max_bytes));
  try {
    std::string bytes;
    bytes.reserve(size);
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(system_error(errno));
      // Only end of file finishes the loop, so a short read just leads to another, and a file that
      // shrank yields what is left.
      if (n == 0) return bytes;
      // The file may grow while it is read.
      if (bytes.size() + static_cast<std::size_t>(n) > max_bytes)
        return fail(ErrorKind::invalid_input, too_large(max_bytes));
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return fail(ErrorKind::io, "out of memory");
  }
}

}  // namespace kiv
