/*
 * Watches a folder and all folders below it through one inotify descriptor and reports changed
 * paths to a callback. start() sets up the watches on the caller's thread and then launches the
 * thread that runs the event loop; that loop adds watches for folders that appear later. The
 * destructor signals an eventfd and joins the thread.
 */
#include "files/tree_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace kiv::files {
namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

}  // namespace

// Shared by start(), the watch thread and the destructor without a lock. That works because
// start() finishes with `folders` before the thread exists, and afterwards the destructor touches
// only `stop` and `thread`.
struct TreeWatch::State {
  UniqueFd inotify;
  UniqueFd stop;
  std::filesystem::path root;
  std::function<void(const TreeEvent&)> callback;
  std::map<int, std::filesystem::path> folders;  // watch descriptor → folder
  std::thread thread;

  bool add(const std::filesystem::path& folder, bool follow) {
    const int wd = inotify_add_watch(inotify.get(), folder.c_str(),
                                     kMask | (follow ? 0u : std::uint32_t(IN_DONT_FOLLOW)));
    if (wd < 0) return false;
    // inotify gives back the same descriptor for a folder it already watches, so adding a folder
    // renamed within the tree overwrites its old path here.
    folders[wd] = folder;
    return true;
  }

  // The folder and every folder below it (symbolic links are not followed).
  void add_tree(const std::filesystem::path& folder) {
    // The watch is set before the folder is read: a subfolder made in between is found by the
    // listing, raises an event, or both. The other order could miss it.
    if (add(folder, false)) add_folders_below(folder);
  }

  // Every folder below `folder`, links not followed. Only folders get a
  // path: a vault folder of thousands of notes costs one read of its names.
  void add_folders_below(const std::filesystem::path& folder) {
    // The names are collected first so that the directory is closed before the recursion; a deep
    // tree then holds only one directory open at a time.
    std::vector<std::filesystem::path> below;
    {
      const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), &::closedir);
      if (!entries) return;  // a folder that cannot be read is not watched below
      while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool is_folder = entry->d_type == DT_DIR;
        // Some file systems leave the type out of the listing, so only these entries cost an extra
        // stat.
        if (entry->d_type == DT_UNKNOWN) {
          struct stat status;
          is_folder =
              ::fstatat(::dirfd(entries.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISDIR(status.st_mode);
        }
        if (is_folder) below.push_back(folder / name);
      }
    }
    for (const auto& path : below) {
      // A failed add is passed over, and the folders below are still tried.
      add(path, false);
      add_folders_below(path);
    }
  }

  void run() {
    pthread_setname_np(pthread_self(), "kiv-tree-watch");
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
      pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Stop is checked before the events, so whatever is still queued at shutdown is dropped.
      if (fds[1].revents) return;
      const ssize_t n = read(inotify.get(), buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      TreeEvent event;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        // An overflow event carries descriptor -1 and would be discarded by the lookup below, so
        // it is handled first. Which changes were lost is unknown, hence the root stands for the
        // whole tree.
        if (e->mask & IN_Q_OVERFLOW) {
          event.paths.push_back(root);
          continue;
        }
        auto folder = folders.find(e->wd);
        if (folder == folders.end()) continue;
        // The kernel has already removed this watch; the entry goes too, so that no path is left
        // for a dead descriptor.
        if (e->mask & IN_IGNORED) {
          folders.erase(folder);
          continue;
        }
        // An event without a name is about the watched folder itself.
        std::filesystem::path path =
            e->len && e->name[0] ? folder->second / e->name : folder->second;
        // A folder created or moved in may already have folders inside that raised no event here,
        // so its whole tree is walked.
        if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) add_tree(path);
        event.paths.push_back(std::move(path));
      }
      // Runs on the watch thread, once per read, and a path may occur several times. The callback
      // must not throw, nor destroy the TreeWatch, whose destructor would then join its own
      // thread.
      if (!event.paths.empty() && callback) callback(event);
    }
  }
};

TreeWatch::TreeWatch(std::shared_ptr<State> state) : m_state(std::move(state)) {}

Result<std::unique_ptr<TreeWatch>> TreeWatch::start(
    const std::filesystem::path& root, std::function<void(const TreeEvent&)> callback) {
  auto state = std::make_shared<State>();
  state->inotify = UniqueFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!state->inotify) return fail(ErrorKind::io, std::string("inotify: ") + std::strerror(errno));
  state->stop = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->stop) return fail(ErrorKind::io, std::string("eventfd: ") + std::strerror(errno));
  state->root = root;
  state->callback = std::move(callback);
  if (!state->add(root, true))
    return fail(errno == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                root.string() + ": " + std::strerror(errno));
  // The root itself may be a link to the vault; below it links are not
  // followed, so a link cannot pull a foreign tree into the watch.
  state->add_folders_below(root);
  try {
    // The raw pointer stays valid because the destructor joins the thread before m_state is
    // released. Events queued since the first add() are read as soon as the loop starts.
    state->thread = std::thread([s = state.get()] { s->run(); });
  } catch (const std::system_error& e) {
    return fail(ErrorKind::internal, std::string("watch thread: ") + e.what());
  }
  return std::unique_ptr<TreeWatch>(new TreeWatch(std::move(state)));
}

TreeWatch::~TreeWatch() {
  const std::uint64_t one = 1;
  // run() never reads the eventfd, so it stays readable and the stop is seen even if the thread
  // was not in poll() at this moment.
  [[maybe_unused]] const ssize_t n = write(m_state->stop.get(), &one, sizeof one);
  if (m_state->thread.joinable()) m_state->thread.join();
}

}  // namespace kiv::files
