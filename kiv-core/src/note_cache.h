#pragma once
// The vault's parse cache. The lock is held for one lookup or one insert and
// never while a file is read or parsed.

#include <mutex>
#include <string>
#include <unordered_map>

#include "kiv-core/vault.h"

namespace kiv::core {

class NoteCache {
 public:
  // The cached result when the entry matches size and time; the outer
  // optional is empty on a miss.
  std::optional<std::optional<NoteRecord>> lookup(const std::string& path, const NoteCacheEntry& key);
  void insert(const std::string& path, NoteCacheEntry entry);

 private:
  // Set when a holder of the lock stopped with an exception: the map may be
  // half-changed, so it is never used again.
  bool m_broken = false;
  std::mutex m_mutex;
  std::unordered_map<std::string, NoteCacheEntry> m_entries;
};

}  // namespace kiv::core
