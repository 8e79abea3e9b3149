#pragma once
// The vault's parse cache, keyed by file name. The lock is held for one
// lookup or one insert and never while a file is read or parsed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kiv-core/vault.h"

namespace kiv::core {

// A parsed note with what the index needs of it, worked out once per parse.
struct CachedNote {
  NoteRecord record;
  std::string title;
};

struct NoteCacheEntry {
  std::uint64_t size = 0;
  std::optional<std::pair<std::int64_t, std::uint32_t>> modified;  // seconds, nanoseconds
  // Empty when the file is not a readable note, so it is not parsed again
  // until it changes.
  std::shared_ptr<const CachedNote> note;
};

class NoteCache {
 public:
  // The cached note when the entry matches size and time; the outer
  // optional is empty on a miss.
  std::optional<std::shared_ptr<const CachedNote>> lookup(std::string_view name,
                                                          const NoteCacheEntry& key);
  void insert(std::string name, NoteCacheEntry entry);
  // True unless the entry for the name already records it as unreadable, so
  // an unreadable file is reported once, not on every listing.
  bool newly_unreadable(std::string_view name);

  // Held by the vault's read-modify-write operations for their whole run,
  // so two of them never save over each other's changes.
  std::mutex& update_mutex() { return m_update_mutex; }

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
};

// The vault's notes in list order, with their index titles.
Result<std::vector<std::shared_ptr<const CachedNote>>> list_cached_notes(const Vault& vault);

}  // namespace kiv::core
