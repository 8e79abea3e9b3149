#include "files/folder_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "base/system_error.h"

namespace kiv::files {
namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events after which the watch no longer covers the folder at this path.
constexpr std::uint32_t kLostEvents =
    IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

bool watch_sees_every_change(long file_system_type) {
  switch (static_cast<unsigned long>(file_system_type) & 0xFFFFFFFFul) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case V9FS_MAGIC:
    case NCP_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case 0x01161970:  // GFS2
    case 0x0BD00BD0:  // Lustre
    case 0x47504653:  // GPFS
      return false;
    default:
      return true;
  }
}

Result<FolderWatch> FolderWatch::start(const std::filesystem::path& folder) {
  struct statfs file_system;
  if (::statfs(folder.c_str(), &file_system) != 0) return std::unexpected(system_error(errno));
  if (!watch_sees_every_change(file_system.f_type))
    return fail(ErrorKind::unsupported, "changes on this file system raise no events");
  UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd) return std::unexpected(system_error(errno));
  if (::inotify_add_watch(fd.get(), folder.c_str(), kEntryEvents | kFolderEvents) < 0)
    return std::unexpected(system_error(errno));
  // Identify the folder after the watch is in place: a folder swapped in
  // between shows up as a different inode at the first look.
  struct stat status;
  if (::stat(folder.c_str(), &status) != 0) return std::unexpected(system_error(errno));
  return FolderWatch(std::move(fd), folder, status.st_dev, status.st_ino);
}

FolderChanges FolderWatch::take_changes() {
  FolderChanges changes;
  alignas(inotify_event) char buffer[65536];
  while (!m_lost) {
    const ssize_t length = ::read(m_fd.get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) break;
    if (length <= 0) {
      m_lost = true;
      break;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // An event without a name is about the folder itself: its permissions
      // or owner changed, which may make it unreadable.
      if ((event->mask & kLostEvents) || event->len == 0) {
        m_lost = true;
      } else {
        changes.names.emplace_back(event->name);
      }
    }
  }
  struct stat status;
  if (!m_lost && (::stat(m_folder.c_str(), &status) != 0 || status.st_dev != m_device ||
                  status.st_ino != m_inode))
    m_lost = true;
  changes.complete = !m_lost;
  return changes;
}

}  // namespace kiv::files
