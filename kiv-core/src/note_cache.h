#pragma once
// What copies of one Vault share: the parse cache keyed by file name, the
// current note list, the remembered INDEX.md, and the lock of the
// read-modify-write operations. The parse cache's lock is held for one
// lookup or one insert and never while a file is read or parsed.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cached_note.h"
#include "index_file.h"
#include "index_worker.h"
#include "kiv-core/vault.h"
#include "note_listing.h"

namespace kiv::core {

class NoteCache {
 public:
  // The cached note when the entry matches size and time; the outer
  // optional is empty on a miss.
  std::optional<std::shared_ptr<const CachedNote>> lookup(std::string_view name,
                                                          const NoteCacheEntry& key);
  void insert(std::string name, NoteCacheEntry entry);
  // The note last stored for the name, whatever its file's status now.
  std::shared_ptr<const CachedNote> last_note(std::string_view name);
  // True once a holder of the lock stopped with an exception: from then on
  // nothing is looked up or stored, and every listing reads every file.
  bool broken();

  NoteListing& listing() { return m_listing; }
  IndexFile& index_file() { return m_index_file; }
  // True unless the entry for the name already records it as unreadable, so
  // an unreadable file is reported once, not on every listing.
  bool newly_unreadable(std::string_view name);
  // True when this process wrote the file last and it still has that stamp.
  bool written_here(std::string_view name, const files::FileStamp& stamp);

  // Held by the vault's read-modify-write operations for their whole run,
  // so two of them never save over each other's changes.
  std::mutex& update_mutex() { return m_update_mutex; }

  // The thread that writes INDEX.md from now on, started at the first call
  // with `write`; null when the index is written by each caller.
  IndexWorker* index_worker();
  IndexWorker& start_index_worker(std::function<Result<void>()> write);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };

  // Set when a holder of the lock stopped with an exception: the map may be
  // half-changed, so it is never used again.
  bool m_broken = false;
  std::mutex m_mutex;
  std::mutex m_update_mutex;
  std::unordered_map<std::string, NoteCacheEntry, Hash, std::equal_to<>> m_entries;
  NoteListing m_listing;
  IndexFile m_index_file;
  std::mutex m_worker_mutex;
  // Last: its thread uses the fields above until it ends.
  std::unique_ptr<IndexWorker> m_index_worker;
};

// Records a note file this process just wrote, so the next listing finds
// it already parsed.
void remember_written_note(NoteCache& cache, const std::string& file_name,
                           const files::FileStamp& written, const std::string& text);

// The vault's notes in list order, with their INDEX.md lines.
Result<std::vector<std::shared_ptr<const CachedNote>>> list_cached_notes(const Vault& vault);

}  // namespace kiv::core
