#pragma once
// Which entries of one folder changed since the last look, through inotify,
// so a caller can re-examine only those instead of the whole folder.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kiv::files {

// What changed in a watched folder since the watch started or was last asked.
struct FolderChanges {
  // Entries created, deleted, moved in or out, written, or whose status
  // changed (a name may repeat).
  std::vector<std::string> names;
  // False when changes may have been lost: the kernel's event queue
  // overflowed, or the folder itself was moved, deleted, unmounted, replaced
  // or had its own status changed. The caller then rescans the folder and
  // starts a new watch; this one reports nothing more.
  bool complete = true;
};

class FolderWatch {
 public:
  // Watches the entries directly in `folder` (not in subfolders). Fails when
  // inotify cannot be set up (no instances or watches left) or when the
  // folder is on a file system whose changes inotify does not all see.
  static Result<FolderWatch> start(const std::filesystem::path& folder);

  // The changes queued since the last call. Never blocks. Also checks that
  // the path still leads to the watched folder.
  FolderChanges take_changes();

 private:
  FolderWatch(UniqueFd fd, std::filesystem::path folder, dev_t device, ino_t inode)
      : m_fd(std::move(fd)), m_folder(std::move(folder)), m_device(device), m_inode(inode) {}

  UniqueFd m_fd;
  std::filesystem::path m_folder;
  dev_t m_device;
  ino_t m_inode;
  bool m_lost = false;
};

// Whether inotify sees every change to files on a file system of this type
// (statfs's f_type). Not on network and cluster file systems (NFS, SMB/CIFS,
// AFS, Ceph, 9P, ...) nor on FUSE (SSHFS and others): there, changes made
// by other machines or behind the FUSE server's back raise no event.
bool watch_sees_every_change(long file_system_type);

}  // namespace kiv::files
