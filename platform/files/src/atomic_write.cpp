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

// The rename moves the file's change time, so the stamp a later look will
// see is taken after it, from the descriptor (the path may already name
// someone else's file). Should the file itself have changed since `before`
// (someone wrote into it through the new name), the older stamp is given:
// it matches nothing on disk, so the caller reads the file again.
FileStamp stamp_after_rename(int fd, const struct stat& before) {
  struct stat after;
  if (::fstat(fd, &after) != 0) return file_stamp(before);
  const FileStamp then = file_stamp(before);
  FileStamp now = file_stamp(after);
  const bool same_content = now.size == then.size &&
                            now.modified_seconds == then.modified_seconds &&
                            now.modified_nanoseconds == then.modified_nanoseconds;
  return same_content ? now : then;
}

// Puts the synced temporary file in the target's place. With `expected`,
// only over that file: false when someone else's file is there (theirs is
// left in place, and the temporary file still holds the new bytes).
Result<bool> put_in_place(const std::filesystem::path& temp, const std::filesystem::path& target,
                          const FileStamp* expected) {
  if (!expected) {
    if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(system_error(errno));
    return true;
  }
  if (file_stamp(target) != *expected) return false;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS)  // no exchange here: the last check stands
      return std::unexpected(system_error(errno));
    if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(system_error(errno));
    return true;
  }
  // The temporary name now holds what was in place at the swap. The swap
  // itself moves its change time, so it is the same file, unwritten, when
  // its identity, size and modification time are as expected.
  const std::optional<FileStamp> displaced = file_stamp(temp);
  if (displaced && displaced->device == expected->device && displaced->inode == expected->inode &&
      displaced->size == expected->size &&
      displaced->modified_seconds == expected->modified_seconds &&
      displaced->modified_nanoseconds == expected->modified_nanoseconds) {
    (void)::unlink(temp.c_str());
    return true;
  }
  // Someone wrote between the check and the swap: their file goes back.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
    return std::unexpected(system_error(errno));
  return false;
}

// `mode`: the permission bits the file gets before the rename; none keeps
// 0666 less the umask. With `expected`, a file other than that one in the
// target's place is left there and the outcome says so.
Result<ReplaceResult> write_atomic(const std::filesystem::path& target, std::string_view bytes,
                                   std::optional<mode_t> mode,
                                   const FileStamp* expected = nullptr) {
  std::filesystem::path temp = temp_file_path(target, crypto::random_u64());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666));
  if (!fd) return std::unexpected(system_error(errno));
  Result<void> written = write_all(fd.get(), bytes);
  if (written && mode && ::fchmod(fd.get(), *mode) != 0)
    written = std::unexpected(system_error(errno));
  if (written) written = sync(fd.get());
  struct stat before;
  if (written && ::fstat(fd.get(), &before) != 0) written = std::unexpected(system_error(errno));
  Result<bool> placed = true;
  if (written) placed = put_in_place(temp, target, expected);
  if (!written || !placed || !*placed) {
    fd.reset();
    (void)::unlink(temp.c_str());
    if (!written) return std::unexpected(std::move(written).error());
    if (!placed) return std::unexpected(std::move(placed).error());
    return ReplaceResult{ReplaceOutcome::changed, {}};
  }
  sync_folder(target.parent_path());
  return ReplaceResult{ReplaceOutcome::replaced, stamp_after_rename(fd.get(), before)};
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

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
  return KIV_TRY(write_atomic(target, bytes, std::nullopt)).stamp;
}

Result<FileStamp> write_file_atomic_keeping_mode(const std::filesystem::path& target,
                                                 std::string_view bytes) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return write_file_atomic_with_mode(target, bytes, existing.st_mode & 0777);
  return write_file_atomic_with_mode(target, bytes, 0600);
}

Result<FileStamp> write_file_atomic_with_mode(const std::filesystem::path& target,
                                              std::string_view bytes, mode_t mode) {
  return KIV_TRY(write_atomic(target, bytes, mode)).stamp;
}

Result<ReplaceResult> replace_file_if_unchanged(const std::filesystem::path& target,
                                                std::string_view bytes, const FileStamp& expected) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) != 0) return std::unexpected(system_error(errno));
  if (!S_ISREG(existing.st_mode)) return ReplaceResult{ReplaceOutcome::changed, {}};
  return write_atomic(target, bytes, existing.st_mode & 0777, &expected);
}

}  // namespace kiv::files
