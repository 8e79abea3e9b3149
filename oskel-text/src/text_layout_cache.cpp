#include "oskel-text/text_layout_cache.h"

#include <algorithm>
#include <vector>

namespace oskel {

namespace {

uint32_t entry_cost(uint64_t length) {
  const uint64_t cost = length * 64 + 2048;
  return cost > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(cost);
}

bool stale(uint32_t stamp, uint32_t generation) {
  return static_cast<uint32_t>(generation - stamp) >= 2;
}

// Stale entries (unused for two generations or more) may cost 3 MiB in all;
// beyond that the oldest go first. Returns whether any went.
template <class Map>
bool trim_stale(Map& map, uint32_t generation) {
  uint64_t stale_bytes = 0;
  for (const auto& [key, entry] : map) {
    if (stale(entry.stamp, generation)) stale_bytes += entry.cost;
  }
  if (stale_bytes <= kTextCacheTrimBytes) return false;
  thread_local std::vector<std::pair<uint32_t, uint64_t>> old;  // age, key
  old.clear();
  for (const auto& [key, entry] : map) {
    if (stale(entry.stamp, generation)) old.emplace_back(generation - entry.stamp, key);
  }
  std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [age, key] : old) {
    if (stale_bytes <= kTextCacheTrimBytes) break;
    const auto it = map.find(key);
    stale_bytes -= it->second.cost;
    map.erase(it);
  }
  return true;
}

}  // namespace

void text_layout_cache_insert(TextLayoutCache& cache, uint32_t generation, uint64_t key,
                              uint64_t shaping_key, uint64_t shown_length, TextLayout layout,
                              uint64_t cut_start, uint64_t cut_end) {
  cache.entries[key] =
      TextLayoutCacheEntry{key,        std::move(layout),       cut_start, cut_end, shaping_key,
                           generation, entry_cost(shown_length)};
}

void clear_window_text_caches(TextLayoutCache& cache) {
  cache.entries.clear();
  cache.evicted.clear();
}

const TextLayoutCacheEntry* text_layout_cache_find(TextLayoutCache& cache, uint32_t generation,
                                                   uint64_t key) {
  const auto it = cache.entries.find(key);
  if (it == cache.entries.end()) return nullptr;
  it->second.stamp = generation;
  return &it->second;
}

void text_layout_caches_trim(TextSystem& ts, TextLayoutCache& cache) {
  const uint32_t generation = ts.generation;
  bool evicted_any = false;
  if (!cache.evicted.empty()) {
    std::erase_if(cache.entries, [&](const auto& item) {
      return item.second.stamp != generation && cache.evicted.contains(item.second.shaping_key);
    });
    evicted_any =
        std::erase_if(ts.layout_cache, [&](const auto& item) {
          return item.second.stamp != generation && cache.evicted.contains(item.second.shaping_key);
        }) != 0;
    cache.evicted.clear();
  }
  trim_stale(cache.entries, generation);
  trim_stale(ts.shared_source_cache, generation);
  if (trim_stale(ts.layout_cache, generation) || evicted_any) {
    // The aliases that led to layouts no longer cached lead nowhere now.
    std::erase_if(ts.layout_aliases,
                  [&](const auto& alias) { return !ts.layout_cache.contains(alias.second); });
    std::erase_if(ts.last_joined,
                  [&](const auto& last) { return !ts.layout_cache.contains(last.second); });
  }
  ts.generation = generation + 1;
}

}  // namespace oskel
