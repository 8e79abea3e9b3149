#pragma once
// TextLayoutCache: the truncated and line-clamped layouts of a window's text
// system, keyed by the truncation key, so that an unchanged text at an
// unchanged width repeats neither binary search. Entries are stamped with the
// text system's generation; the commit's upkeep evicts edited texts' entries
// and trims what has not been used for two generations.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "oskel-text/text_system.h"

namespace oskel {

struct TextLayoutCacheEntry {
  uint64_t key = 0;
  TextLayout layout;
  uint64_t cut_start = 0;
  uint64_t cut_end = 0;
  uint64_t shaping_key = 0;
  uint32_t stamp = 0;
  uint32_t cost = 0;
};

struct TextLayoutCache {
  std::unordered_map<uint64_t, TextLayoutCacheEntry> entries;
  // Shaping keys of texts edited in this commit; their old layouts go at upkeep.
  std::unordered_set<uint64_t> evicted;
};

inline constexpr uint32_t kTextCacheTrimBytes = 0x300000;

// Files a layout under `key`, replacing any entry there; `shown_length` is
// the displayed text's byte length.
void text_layout_cache_insert(TextLayoutCache& cache, uint32_t generation, uint64_t key,
                              uint64_t shaping_key, uint64_t shown_length, TextLayout layout,
                              uint64_t cut_start, uint64_t cut_end);
// The entry under `key`, restamped with `generation`; null when absent.
const TextLayoutCacheEntry* text_layout_cache_find(TextLayoutCache& cache, uint32_t generation,
                                                   uint64_t key);

// Forgets every layout, keeping the maps' room, for when the fonts they were
// made with are gone.
void clear_window_text_caches(TextLayoutCache& cache);

// The commit's upkeep of both layout caches: drops entries of evicted texts
// not stamped this generation, trims entries older than two generations while
// the caches cost more than 3 MiB, and advances the generation.
void text_layout_caches_trim(TextSystem& ts, TextLayoutCache& cache);

}  // namespace oskel
