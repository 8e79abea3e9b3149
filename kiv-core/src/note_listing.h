#pragma once
// The vault's current list of notes, kept up to date between listings.
//
// Where the folder can be watched, a listing re-examines only the entries
// the watch reports as changed (plus the few whose changes it cannot see:
// symbolic links and files with several links) and keeps the list sorted as
// it goes, so a listing with no change outside costs a copy of the list.
// Without a watch (network and FUSE file systems, no inotify left), after a
// lost event or when the folder was replaced, a listing rescans the folder,
// one status call per file, and parses what changed in a small pool of
// threads.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "cached_note.h"
#include "files/folder_watch.h"

namespace kiv::core {

class NoteCache;

class NoteListing {
 public:
  // The notes in list order, seeing every change made to the folder before
  // the call. Fails when the folder or one of its entries cannot be read.
  Result<std::vector<std::shared_ptr<const CachedNote>>> list(const std::filesystem::path& root,
                                                              NoteCache& cache,
                                                              const NoteReader& read);

 private:
  struct Present {
    NoteCacheEntry entry;
    bool watched = true;  // false: its changes raise no event here, so it is checked every time
  };

  Result<void> rescan(const std::filesystem::path& root, NoteCache& cache, const NoteReader& read);
  void update(int folder, const std::string& name, NoteCache& cache, const NoteReader& read);
  void remove_from_order(const std::shared_ptr<const CachedNote>& note);
  void insert_into_order(std::shared_ptr<const CachedNote> note);

  // One listing at a time: the changes one listing takes from the watch must
  // be applied before another may answer. Held while files are read, unlike
  // the parse cache's lock.
  std::mutex m_mutex;
  std::optional<files::FolderWatch> m_watch;
  // The entries below reflect the folder as of the last listing (only kept
  // while a watch runs).
  bool m_current = false;
  std::unordered_map<std::string, Present> m_present;  // note file names in the folder
  std::vector<std::string> m_unwatched;                // names checked at every listing
  std::vector<std::string> m_unsettled;                // caught mid-write: checked next listing
  std::vector<std::shared_ptr<const CachedNote>> m_order;
};

}  // namespace kiv::core
