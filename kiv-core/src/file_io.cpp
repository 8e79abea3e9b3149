/*
 * Wraps whole-file reads, plain writes and folder creation so that failures come back as values.
 * The write truncates the file first, so a failure part way leaves it incomplete.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_read.h"
#include "base/pipe_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"

namespace kiv::core::detail {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  return read_regular_file(path);
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(system_error(errno));
  KIV_TRY(write_all(fd.get(), bytes));
  // Some file systems report a failed write only at close, so its result counts. release gives up
  // ownership first, or the destructor would close the descriptor again.
  if (::close(fd.release()) != 0) return std::unexpected(system_error(errno));
  return {};
}

Result<void> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  // A folder that already exists is not an error.
  std::filesystem::create_directories(path, error);
  if (error) return std::unexpected(system_error(error.value()));
  return {};
}

}  // namespace kiv::core::detail
