/*
 * Finds the file behind a note's name and reads it as one consistent version. Both readers open
 * the file first and pass the descriptor to read_settled_fd, together with their own way of
 * stamping the name once the read is over. read_settled_entry only reports a symbolic link;
 * read_settled_file can follow one and check that the opened file lies in a given folder. An empty
 * result without an error means the file moved on during the read, so the caller can try again
 * later.
 */
#include "note_file_access.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "base/file_read.h"
#include "base/system_error.h"
#include "base/unique_fd.h"

namespace kiv::core::detail {
namespace fs = std::filesystem;
namespace {

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const std::string& p = path.native();
  const std::string& f = folder.native();
  // A comparison of text, so both paths must be resolved already. The separator test keeps "/v2/a"
  // out of "/v", and a folder such as "/" brings its own separator. The folder itself does not
  // count as inside.
  return p.size() > f.size() && p.starts_with(f) && (f.ends_with('/') || p[f.size()] == '/');
}

// Where the open file really is, by the kernel's own name for it; nothing
// where /proc is not mounted.
std::optional<fs::path> opened_path(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return std::nullopt;
  // readlink adds no terminating zero, so the length it returns bounds the string.
  return fs::path(std::string(target, static_cast<std::size_t>(length)));
}

// Reads open file `fd` whole; none when it changed while read: its stamp
// before and after the read, and `now_stamp()` (the name's stamp once read),
// must agree with each other and with the bytes read.
template <typename NowStamp>
Result<std::optional<SettledFile>> read_settled_fd(int fd, std::uint64_t max_bytes,
                                                   NowStamp now_stamp) {
  struct stat before;
  if (::fstat(fd, &before) != 0) return std::unexpected(system_error(errno));
  std::string bytes = KIV_TRY(read_regular_fd(fd, max_bytes));
  struct stat after;
  if (::fstat(fd, &after) != 0) return std::unexpected(system_error(errno));
  const files::FileStamp stamp = files::file_stamp(before);
  const std::optional<files::FileStamp> now = now_stamp();
  // An empty `now`, from a name that is gone, differs from every stamp and so counts as a change.
  if (files::file_stamp(after) != stamp || now != stamp || bytes.size() != stamp.size)
    return std::optional<SettledFile>();
  return std::optional<SettledFile>(SettledFile{stamp, std::move(bytes)});
}

}  // namespace

std::optional<fs::path> real_path(const fs::path& path) {
  // realpath allocates the result when given no buffer, and it must be released with free. On
  // failure its errno has to reach the caller, since note_file_path reports it.
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return fs::path(real.get());
}

bool is_symbolic_link(const fs::path& root, std::string_view file_name) {
  struct stat status;
  return ::lstat((root / file_name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

Result<fs::path> note_file_path(const fs::path& root, std::string_view file_name) {
  const fs::path entry = root / file_name;
  struct stat status;
  if (::lstat(entry.c_str(), &status) != 0) return std::unexpected(system_error(errno));
  if (!S_ISLNK(status.st_mode)) return entry;
  const std::optional<fs::path> target = real_path(entry);
  if (!target) return std::unexpected(system_error(errno));
  // The root is resolved too: the target has no links left in it, so a root reached through a link
  // would never match as a prefix.
  const std::optional<fs::path> folder = real_path(root);
  if (!folder) return std::unexpected(system_error(errno));
  if (!lies_inside(*target, *folder))
    return fail(ErrorKind::invalid_input, "a link to a file outside the vault");
  return *target;
}

Result<std::optional<SettledFile>> read_settled_file(const fs::path& path, std::uint64_t max_bytes,
                                                     const std::optional<fs::path>& inside) {
  UniqueFd fd = KIV_TRY(open_regular_file(path, {.max_bytes = max_bytes}));
  if (inside) {
    // Asked of the descriptor before any byte is read. `inside` must be a resolved path, as the
    // kernel's name for the file is.
    if (auto where = opened_path(fd.get()); where && !lies_inside(*where, *inside))
      return fail(ErrorKind::invalid_input, "a link to a file outside the vault");
  }
  return read_settled_fd(fd.get(), max_bytes, [&] { return files::file_stamp(path); });
}

Result<SettledEntry> read_settled_entry(int folder, const char* name, std::uint64_t max_bytes) {
  // O_NONBLOCK: a FIFO under a note's name must not wait for a writer.
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  // ELOOP is how O_NOFOLLOW refuses a link at the entry; that is an answer for the caller, not an
  // error.
  if (!fd && errno == ELOOP) return SettledEntry{std::nullopt, true};
  if (!fd) return std::unexpected(system_error(errno));
  auto file = KIV_TRY(read_settled_fd(fd.get(), max_bytes, [&] {
    struct stat now;
    // Does not follow links either, so a link put in the file's place is stamped as itself.
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0
               ? std::optional<files::FileStamp>(files::file_stamp(now))
               : std::nullopt;
  }));
  return SettledEntry{std::move(file), false};
}

bool changed_within(const files::FileStamp& stamp, std::chrono::nanoseconds window) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The nanosecond part may be negative: from 9 s 900 ns to 10 s 100 ns is 1 s less 800 ns.
  const auto since = std::chrono::seconds(now.tv_sec - stamp.changed_seconds) +
                     std::chrono::nanoseconds(static_cast<long>(now.tv_nsec) -
                                              static_cast<long>(stamp.changed_nanoseconds));
  return since >= std::chrono::nanoseconds(0) && since < window;
}

bool front_matter_unclosed(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The length of the opening line with its line ending, 0 when there is none.
  const std::size_t opening = text.starts_with("---\n") ? 4 : text.starts_with("---\r\n") ? 5 : 0;
  if (opening == 0) return false;
  std::string_view rest = text.substr(opening);
  // A closing line directly after the opening one has no line break before it in `rest`, so it is
  // tested separately. "---\n---\n" is closed, "---\ntitle: a" is not.
  return !rest.starts_with("---") && rest.find("\n---") == std::string_view::npos;
}

}  // namespace kiv::core::detail
