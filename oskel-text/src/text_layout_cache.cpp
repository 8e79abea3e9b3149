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
// beyond that the oldest go first. Returns whether any went; each entry that
// goes is shown to `going` first. One walk of the map finds the stale
// entries, and since only the oldest few of them go, a heap picks those.
template <class Map, class Going = void (*)(uint64_t, const typename Map::mapped_type&)>
bool trim_stale(
    Map& map, uint32_t generation,
    Going going = [](uint64_t, const typename Map::mapped_type&) {}) {
  thread_local std::vector<std::pair<uint32_t, uint64_t>> old;  // age, key
  old.clear();
  uint64_t stale_bytes = 0;
  for (const auto& [key, entry] : map) {
    if (!stale(entry.stamp, generation)) continue;
    stale_bytes += entry.cost;
    old.emplace_back(generation - entry.stamp, key);
  }
  if (stale_bytes <= kTextCacheTrimBytes) return false;
  const auto younger = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::make_heap(old.begin(), old.end(), younger);
  for (auto end = old.end(); end != old.begin() && stale_bytes > kTextCacheTrimBytes; --end) {
    std::pop_heap(old.begin(), end, younger);
    const auto it = map.find((end - 1)->second);
    stale_bytes -= it->second.cost;
    going(it->first, it->second);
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
  // The layouts that leave the shared cache here: (layout key, shaping key).
  thread_local std::vector<std::pair<uint64_t, uint64_t>> gone;
  gone.clear();
  const auto going = [&](uint64_t key, const LayoutCacheEntry& entry) {
    gone.emplace_back(key, entry.shaping_key);
  };
  if (!cache.evicted.empty()) {
    std::erase_if(cache.entries, [&](const auto& item) {
      return item.second.stamp != generation && cache.evicted.contains(item.second.shaping_key);
    });
    std::erase_if(ts.layout_cache, [&](const auto& item) {
      const bool drop =
          item.second.stamp != generation && cache.evicted.contains(item.second.shaping_key);
      if (drop) going(item.first, item.second);
      return drop;
    });
    cache.evicted.clear();
  }
  trim_stale(cache.entries, generation);
  trim_stale(ts.shared_source_cache, generation);
  trim_stale(ts.layout_cache, generation, going);
  if (!gone.empty()) {
    // The aliases that led to layouts no longer cached lead nowhere now. A
    // layout's own alias is filed under its shaping key: a commit drops a
    // few layouts, and looking each one's alias up beats walking them all.
    for (const auto& [key, shaping] : gone) {
      const auto alias = ts.layout_aliases.find(shaping);
      if (alias != ts.layout_aliases.end() && alias->second == key) ts.layout_aliases.erase(alias);
    }
    if (!ts.last_joined.empty()) {
      std::sort(gone.begin(), gone.end());
      const auto went = [&](uint64_t key) {
        const auto at =
            std::lower_bound(gone.begin(), gone.end(), std::pair<uint64_t, uint64_t>{key, 0});
        return at != gone.end() && at->first == key;
      };
      std::erase_if(ts.last_joined, [&](const auto& last) { return went(last.second); });
    }
  }
  // Aliases filed under another shaping key, and those of layouts a rebreak
  // replaced, are left behind: sweep them once they could outnumber the
  // layouts.
  const auto bound = 2 * ts.layout_cache.size() + 64;
  if (ts.layout_aliases.size() > bound) {
    std::erase_if(ts.layout_aliases,
                  [&](const auto& alias) { return !ts.layout_cache.contains(alias.second); });
  }
  if (ts.last_joined.size() > bound) {
    std::erase_if(ts.last_joined,
                  [&](const auto& last) { return !ts.layout_cache.contains(last.second); });
  }
  ts.generation = generation + 1;
}

}  // namespace oskel
