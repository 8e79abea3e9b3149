#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "base/pipe_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "crypto/random.h"

namespace kiv::files {
namespace {

Result<void> sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(system_error(errno));
  }
  return {};
}

// Makes the rename itself durable. Failure only weakens durability, so it is
// not reported.
void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

// `mode`: the permission bits the file gets before the rename; none keeps
// 0666 less the umask.
Result<FileStamp> write_atomic(const std::filesystem::path& target, std::string_view bytes,
                               std::optional<mode_t> mode) {
  std::filesystem::path temp = temp_file_path(target, crypto::random_u64());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666));
  if (!fd) return std::unexpected(system_error(errno));
  Result<void> written = write_all(fd.get(), bytes);
  if (written && mode && ::fchmod(fd.get(), *mode) != 0)
    written = std::unexpected(system_error(errno));
  if (written) written = sync(fd.get());
  struct stat status;
  if (written && ::fstat(fd.get(), &status) != 0) written = std::unexpected(system_error(errno));
  if (written && ::rename(temp.c_str(), target.c_str()) != 0)
    written = std::unexpected(system_error(errno));
  fd.reset();
  if (!written) {
    (void)::unlink(temp.c_str());
    return std::unexpected(std::move(written).error());
  }
  sync_folder(target.parent_path());
  return file_stamp(status);
}

}  // namespace

std::filesystem::path temp_file_path(const std::filesystem::path& target, std::uint64_t random) {
  std::string name = target.filename().string();
  if (name.empty() || !is_valid_utf8(name)) name = "file";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return target.parent_path() / ("." + name + "." + hex + ".tmp");
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  KIV_TRY(write_file_atomic_stamped(target, bytes));
  return {};
}

Result<FileStamp> write_file_atomic_stamped(const std::filesystem::path& target,
                                            std::string_view bytes) {
  return write_atomic(target, bytes, std::nullopt);
}

Result<FileStamp> write_file_atomic_keeping_mode(const std::filesystem::path& target,
                                                 std::string_view bytes) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return write_atomic(target, bytes, existing.st_mode & 0777);
  return write_atomic(target, bytes, mode_t{0600});
}

}  // namespace kiv::files
