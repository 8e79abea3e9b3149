#pragma once
// Cache layers: a subtree painted once into an offscreen layer and reused
// while nothing in it changes. The paint build opens a layer scope for a
// cached node, paints (or elides) its subtree, then `submit_cache_layer`
// closes the scope: it bounds the layer, fingerprints its records relative
// to the layer's origin, and when the picture is unchanged drops the records
// so the renderer reuses its texture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "oskel-render/instance.h"

namespace oskel {

// Layers wider or taller than this (pixels) are never cached.
inline constexpr float kMaxCacheLayerSize = 4096;

struct CacheLayerRequest {
  uint32_t node = 0;
  uint64_t key = 0;               // stable across frames for the same node
  std::array<float, 2> origin{};  // window pixels; positions are fingerprinted relative to it
  std::array<uint32_t, 2> extent{};
  uint32_t variant = 0;
  uint64_t mark = 0;  // the paint mark when the scope opened
  uint64_t stamp = 0;
  uint64_t extra = 0;
  uint64_t count = 0;  // records the cached picture stands for (elided)
  float scale = 1;
  bool elided = false;
  // The content key of what the node shows (an image), when it has one.
  std::optional<std::array<uint8_t, 32>> content_key;
  // The buffers and versions of the pictures painted inside: a picture
  // replaced in the same atlas place records the same instances.
  uint64_t pictures = 0;
};

struct CacheEntry {
  uint64_t fingerprint = 0;  // never 0
  uint32_t variant = 0;
  uint64_t stamp = 0;
  uint64_t extra = 0;
  Vec4 rect;  // x0, y0, x1, y1 relative to the origin, at `scale`
  float scale = 1;
  uint64_t count = 0;
  uint64_t frame = 0;
  uint64_t counter_offset = 0;
  // Bit min(page, 31) for each glyph atlas page the layer's glyphs read.
  uint32_t glyph_pages = 0;
};

// A window's cached layers, keyed by layer key.
struct LayerCache {
  std::unordered_map<uint64_t, CacheEntry> entries;
  std::unordered_map<uint64_t, uint64_t> fingerprints;  // the last fingerprint per key
  uint64_t current_mark = 0;
  uint64_t frame = 0;
  std::array<uint8_t, 2> render_state{};  // mixed into every fingerprint
  // The focused element's path the layers were drawn with: a focus ring or
  // fill inside a layer shows where focus was.
  std::optional<std::string> focus_key;
};

// Compares `key` with the focus key the layers were drawn with; when they
// differ, the stored key is dropped and every stored picture must be
// painted again before it is reused.
void cache_layer_check_key(LayerCache& cache, std::optional<std::string_view> key);

// The paint build drew the layers with `key` focused.
void cache_layer_note_key(LayerCache& cache, const std::optional<std::string>& key);

// The glyph atlas pages the cached layers' glyphs read (bit min(page, 31)):
// the frame's text upkeep keeps them.
uint32_t retained_glyph_pages(const LayerCache& cache);

// Closes the cache layer opened at `open_index`. `instance_counter` is the
// build's running record count and `counter_at_open` its value when the
// scope opened. Returns the records added to the counter (the elided case),
// else 0.
uint64_t submit_cache_layer(LayerCache& cache, PaintList& list, const CacheLayerRequest& request,
                            size_t open_index, uint64_t paint_mark, uint64_t& instance_counter,
                            uint64_t counter_at_open = 0, size_t surfaces_at_open = 0);

// Writes the layer's rectangle (x0, y0, x1, y1, whole pixels), key and
// fingerprint into the opening record and appends the scope end.
void finish_cache_layer_scope(PaintList& list, size_t open_index, const Vec4& rect, uint64_t key,
                              uint64_t fingerprint);

}  // namespace oskel
