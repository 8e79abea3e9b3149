#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/pipe_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"

namespace kiv::core::detail {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(errno));
  auto bytes = read_whole_fd(fd);
  ::close(fd);
  return bytes;
}

Result<std::string> read_whole_fd(int fd) {
  std::string bytes;
  struct stat status;
  if (::fstat(fd, &status) == 0 && status.st_size > 0) bytes.reserve(status.st_size);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_error(errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(system_error(errno));
  KIV_TRY(write_all(fd.get(), bytes));
  if (::close(fd.release()) != 0) return std::unexpected(system_error(errno));
  return {};
}

Result<void> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return std::unexpected(system_error(error.value()));
  return {};
}

}  // namespace kiv::core::detail
