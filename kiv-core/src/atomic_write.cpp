/*
 * Replaces a file so that a reader sees either the old contents or the complete new ones. The
 * bytes go to a temporary file beside the target, are synced, and are then renamed over it. A
 * failure before or at the rename removes the temporary file and leaves the target as it was.
 */
#include "kiv-core/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "kiv-core/ids.h"
#include "system_error.h"

namespace kiv::core {
namespace {

// Owns one descriptor and closes it once; -1 means none. Copying is deleted because two owners
// would close the same number twice.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return m_fd; }
  void reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

// write may take fewer bytes than asked, so the loop drops what was written and goes on with the
// rest. A zero return is an error, or the loop could spin forever.
Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(detail::system_error(errno));
    if (written == 0) return fail(ErrorKind::io, "failed to write whole buffer");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(detail::system_error(errno));
  }
  return {};
}

// Makes the rename itself durable. Failure only weakens durability, so it is
// not reported.
void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

// Stays in the target's folder, since rename cannot cross file systems. For "a.md" and 255 the
// name is ".a.md.00000000000000ff.tmp".
std::filesystem::path temp_file_path(const std::filesystem::path& target, std::uint64_t random) {
  std::string name = target.filename().string();
  if (name.empty() || !is_valid_utf8(name)) name = "file";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return target.parent_path() / ("." + name + "." + hex + ".tmp");
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path temp = temp_file_path(target, random_u64());
  // O_EXCL makes the open fail if the name is taken, so another writer's temporary file is not
  // overwritten.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return std::unexpected(detail::system_error(errno));
  Result<void> written = write_all(fd.get(), bytes);
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (written) written = sync(fd.get());
  if (written && ::rename(temp.c_str(), target.c_str()) != 0)
    written = std::unexpected(detail::system_error(errno));
  fd.reset();
  if (!written) {
    (void)::unlink(temp.c_str());
    return written;
  }
  sync_folder(target.parent_path());
  return {};
}

}  // namespace kiv::core
