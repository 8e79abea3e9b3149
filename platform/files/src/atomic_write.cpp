#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
  std::filesystem::path temp = temp_file_path(target, crypto::random_u64());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(system_error(errno));
  Result<void> written = write_all(fd.get(), bytes);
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

}  // namespace kiv::files
