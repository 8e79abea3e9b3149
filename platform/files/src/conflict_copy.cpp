#include "files/conflict_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/pipe_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "crypto/random.h"
#include "files/atomic_write.h"

namespace kiv::files {
namespace fs = std::filesystem;
namespace {

// More copies than anyone keeps: past this the folder is being flooded.
constexpr unsigned kMostCopies = 10000;

mode_t copy_mode(const fs::path& target) {
  struct stat status;
  if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    return (status.st_mode & 0777) | S_IWUSR;
  return 0600;
}

Result<void> write_synced(int fd, std::string_view bytes) {
  KIV_TRY(write_all(fd, bytes));
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(system_error(errno));
  }
  return {};
}

// Where hard links are not supported (some FUSE and FAT file systems), the
// copy is created exclusively and written in place: a crash may leave it
// short, but never touches anything else.
Result<fs::path> write_in_place(const fs::path& target, std::string_view bytes, mode_t mode) {
  for (unsigned n = 1; n <= kMostCopies; ++n) {
    const fs::path copy = conflict_copy_name(target, n);
    UniqueFd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd && errno == EEXIST) continue;
    if (!fd) return std::unexpected(system_error(errno));
    if (auto written = write_synced(fd.get(), bytes); !written) {
      fd.reset();
      (void)::unlink(copy.c_str());
      return std::unexpected(std::move(written).error());
    }
    sync_folder(copy.parent_path());
    return copy;
  }
  return fail(ErrorKind::io, "too many conflict copies");
}

}  // namespace

fs::path conflict_copy_name(const fs::path& target, unsigned n) {
  return target.parent_path() / (target.stem().string() + " (conflict " + std::to_string(n) + ")" +
                                 target.extension().string());
}

// The copy is written whole under a temporary name, then linked to the
// first free name: link() never replaces a file, so a name taken meanwhile
// is skipped, and the copy appears complete or not at all.
Result<fs::path> write_conflict_copy(const fs::path& target, std::string_view bytes) {
  const mode_t mode = copy_mode(target);
  const fs::path temp = temp_file_path(target, crypto::random_u64());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(system_error(errno));
  struct Unlink {
    const fs::path& path;
    ~Unlink() { (void)::unlink(path.c_str()); }
  } unlink_temp{temp};
  KIV_TRY(write_synced(fd.get(), bytes));
  if (::fchmod(fd.get(), mode) != 0) return std::unexpected(system_error(errno));
  for (unsigned n = 1; n <= kMostCopies; ++n) {
    const fs::path copy = conflict_copy_name(target, n);
    if (::link(temp.c_str(), copy.c_str()) == 0) {
      sync_folder(copy.parent_path());
      return copy;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == ENOTSUP || errno == EMLINK)
      return write_in_place(target, bytes, mode);
    return std::unexpected(system_error(errno));
  }
  return fail(ErrorKind::io, "too many conflict copies");
}

}  // namespace kiv::files
