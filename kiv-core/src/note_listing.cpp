#include "note_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <system_error>
#include <thread>

#include "base/system_error.h"
#include "base/unique_fd.h"
#include "files/file_stamp.h"
#include "note_cache.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

class Folder {
 public:
  explicit Folder(const fs::path& path) : m_dir(::opendir(path.c_str())) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (m_dir) ::closedir(m_dir);
  }
  DIR* get() const { return m_dir; }

 private:
  DIR* m_dir;
};

// Below this many files to examine, threads cost more than they save. A cold
// listing takes at most half the machine, and never more than 16 threads.
constexpr std::size_t kParallelFrom = 32;
constexpr unsigned kMostReaders = 16;

bool in_list_order(const std::shared_ptr<const CachedNote>& a,
                   const std::shared_ptr<const CachedNote>& b) {
  return listed_before(*a, *b);
}

// The status a listing keys the cache with, following symbolic links. Sets
// `watched` to false for entries whose content can change without an event
// in this folder: symbolic links, and files also linked from elsewhere.
std::optional<NoteCacheEntry> file_status(int folder, const char* name, bool& watched) {
  struct stat status;
  if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  watched = !S_ISLNK(status.st_mode) && status.st_nlink <= 1;
  if (S_ISLNK(status.st_mode) && ::fstatat(folder, name, &status, 0) != 0) return std::nullopt;
  NoteCacheEntry key;
  key.stamp = files::file_stamp(status);
  return key;
}

// Runs `job(i)` for every i below `count`, on the calling thread and a few
// more. Results go to slots by index, so the order does not depend on which
// thread finished first.
template <class Job>
void run_in_pool(std::size_t count, const Job& job) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  // Every open and close takes the process's descriptor table lock: a
  // helper reading thousands of files keeps a table of its own, so the
  // readers do not queue on one another (the copy lives only as long as
  // the helper, which ends with this call).
  auto helper_work = [&] {
    (void)::unshare(CLONE_FILES);
    work();
  };
  std::vector<std::future<void>> helpers;
  if (count >= kParallelFrom) {
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostReaders) - 1;
    for (unsigned i = 0; i < threads; ++i) {
      try {
        helpers.push_back(std::async(std::launch::async, helper_work));
      } catch (const std::system_error&) {
        break;  // no more threads: the ones running and this one do the rest
      }
    }
  }
  work();
  for (auto& helper : helpers) helper.get();
}

}  // namespace

Result<std::vector<std::shared_ptr<const CachedNote>>> NoteListing::list(const fs::path& root,
                                                                         NoteCache& cache,
                                                                         const NoteReader& read) {
  std::lock_guard lock(m_mutex);
  files::FolderChanges changes;
  if (m_watch) changes = m_watch->take_changes();
  if (!m_watch || !m_current || !changes.complete || cache.broken()) {
    m_current = false;
    m_watch.reset();
    // The watch starts before the scan, so nothing changed during the scan
    // goes unseen by the next listing.
    if (!cache.broken()) {
      if (auto watch = files::FolderWatch::start(root)) m_watch = std::move(*watch);
    }
    KIV_TRY(rescan(root, cache, read));
    m_current = m_watch.has_value();
    return m_order;
  }
  std::vector<std::string>& names = changes.names;
  names.insert(names.end(), m_unwatched.begin(), m_unwatched.end());
  names.insert(names.end(), m_unsettled.begin(), m_unsettled.end());
  m_unsettled.clear();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::erase_if(names, [](const std::string& name) { return !note_id_from_file_name(name); });
  if (names.empty()) return m_order;
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    m_current = false;
    return std::unexpected(system_error(errno));
  }
  // Left false should an update stop half-way, so the next listing rescans.
  m_current = false;
  for (const std::string& name : names) update(folder.get(), name, cache, read);
  m_current = true;
  return m_order;
}

Result<void> NoteListing::rescan(const fs::path& root, NoteCache& cache, const NoteReader& read) {
  Folder folder(root);
  if (!folder.get()) return std::unexpected(system_error(errno));
  const int folder_fd = ::dirfd(folder.get());
  struct Found {
    std::string name;
    std::optional<Present> present;  // empty when the status cannot be read
    bool read = false;
    bool unsettled = false;
  };
  std::vector<Found> found;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(folder.get());
    if (!entry) {
      if (errno != 0) return std::unexpected(system_error(errno));
      break;
    }
    std::string_view name = entry->d_name;
    if (note_id_from_file_name(name))
      found.push_back({std::string(name), {}, false, false});  // UTF-8
  }

  // Status, cache lookup and, on a miss, reading and parsing: one file per
  // job, each job on its own slot.
  run_in_pool(found.size(), [&](std::size_t i) {
    Found& item = found[i];
    Present present;
    std::optional<NoteCacheEntry> key = file_status(folder_fd, item.name.c_str(), present.watched);
    if (!key) return;
    present.entry = std::move(*key);
    if (auto cached = cache.lookup(item.name, present.entry)) {
      present.entry.note = std::move(*cached);
    } else if (NoteRead got = read(folder_fd, item.name.c_str()); got.settled) {
      present.entry.note = std::move(got.note);
      item.read = true;
    } else {
      // Caught mid-write: the version read before stays listed, under a
      // stamp no file has, so the next listing reads it again.
      present.entry.note = cache.last_note(item.name);
      present.entry.stamp = {};
      item.unsettled = true;
    }
    item.present = std::move(present);
  });

  std::unordered_map<std::string, Present> present;
  std::vector<std::string> unwatched;
  std::vector<std::string> unsettled;
  std::vector<std::shared_ptr<const CachedNote>> order;
  present.reserve(found.size());
  order.reserve(found.size());
  for (Found& item : found) {
    if (!item.present) continue;
    if (item.read) cache.insert(item.name, item.present->entry);
    if (item.unsettled) unsettled.push_back(item.name);
    if (item.present->entry.note) order.push_back(item.present->entry.note);
    if (!item.present->watched) unwatched.push_back(item.name);
    present.insert_or_assign(std::move(item.name), std::move(*item.present));
  }
  std::sort(order.begin(), order.end(), in_list_order);
  m_present = std::move(present);
  m_unwatched = std::move(unwatched);
  m_unsettled = std::move(unsettled);
  m_order = std::move(order);
  return {};
}

void NoteListing::update(int folder, const std::string& name, NoteCache& cache,
                         const NoteReader& read) {
  auto known = m_present.find(name);
  Present now;
  std::optional<NoteCacheEntry> key = file_status(folder, name.c_str(), now.watched);
  if (!key) {  // gone, or its status cannot be read: not listed
    if (known == m_present.end()) return;
    remove_from_order(known->second.entry.note);
    m_present.erase(known);
    std::erase(m_unwatched, name);
    return;
  }
  if (known != m_present.end() && known->second.entry.same_file_status(*key) &&
      known->second.watched == now.watched)
    return;
  now.entry = std::move(*key);
  if (auto cached = cache.lookup(name, now.entry)) {
    now.entry.note = std::move(*cached);
  } else if (NoteRead got = read(folder, name.c_str()); got.settled) {
    now.entry.note = std::move(got.note);
    cache.insert(name, now.entry);
  } else {
    // Caught mid-write: whatever was listed stays until the next listing
    // reads the file again.
    m_unsettled.push_back(name);
    return;
  }
  if (known != m_present.end()) {
    remove_from_order(known->second.entry.note);
    if (!known->second.watched) std::erase(m_unwatched, name);
  }
  insert_into_order(now.entry.note);
  if (!now.watched) m_unwatched.push_back(name);
  m_present.insert_or_assign(name, std::move(now));
}

void NoteListing::remove_from_order(const std::shared_ptr<const CachedNote>& note) {
  if (!note) return;
  auto at = std::lower_bound(m_order.begin(), m_order.end(), note, in_list_order);
  if (at == m_order.end() || *at != note) at = std::find(m_order.begin(), m_order.end(), note);
  if (at != m_order.end()) m_order.erase(at);
}

void NoteListing::insert_into_order(std::shared_ptr<const CachedNote> note) {
  if (!note) return;
  auto at = std::upper_bound(m_order.begin(), m_order.end(), note, in_list_order);
  m_order.insert(at, std::move(note));
}

}  // namespace kiv::core
