#pragma once
// LayoutStore: one window's layout tree, rebuilt incrementally on every
// commit. Each retained node has one LayoutNode with its style, children,
// cache and last result. A node whose style, children and measured content
// did not change keeps its cache, so a commit that changes one text lays out
// one path of the tree and not the window.
//
// Calling order in one commit: layout_store_begin_pass; a post-order build in
// which each node's children come first (the caller pushes each child's index
// on child_stack and ORs its dirty result into the parent's force_dirty),
// then layout_store_upsert or layout_store_keep for the node;
// layout_store_free_unused; the layout pass; layout_store_drain_changed and
// layout_store_compact at the end of the apply step.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "flex/layout.h"
#include "oskel-layout/layout_style.h"
#include "oskel-layout/node_cache.h"

namespace oskel {

inline constexpr std::uint32_t kUnowned = 0xFFFFFFFF;
inline constexpr std::uint32_t kChildCountMask = (1u << 30) - 1;
inline constexpr std::uint32_t kQueuedBit = 1u << 30;
inline constexpr std::uint32_t kMeasuredBit = 1u << 31;

// What identifies a measured leaf's content: the commit's 64-bit text key.
// A content address would go stale when its memory is reused.
struct MeasureIdentity {
  std::uint64_t key = 0;
  bool secure = false;
  bool operator==(const MeasureIdentity&) const = default;
};

struct LayoutNode {
  LayoutStyle style;
  NodeCache cache;
  kiv::flex::Layout layout;  // insets, position relative to the parent, size
  MeasureIdentity measure_context;
  std::unique_ptr<kiv::flex::GridInfo> grid_info;
  std::uint32_t children_start = 0;
  std::uint32_t child_word = 0;  // count | queued bit 30 | measured bit 31
  // The key the node is filed under in `by_key`, while it is filed: a check
  // of many nodes reads it here rather than looking each key up.
  std::uint64_t key = 0;
  bool filed = false;

  std::uint32_t child_count() const { return child_word & kChildCountMask; }
  bool queued() const { return (child_word & kQueuedBit) != 0; }
  bool measured() const { return (child_word & kMeasuredBit) != 0; }
};

struct LayoutStore {
  std::vector<LayoutNode> nodes;
  std::vector<std::uint32_t> owners;  // retained index per node; kUnowned = unclaimed or free
  std::vector<std::uint32_t> free;
  std::vector<std::uint32_t> previous_children;
  std::vector<std::uint32_t> children;
  std::vector<std::uint32_t> child_stack;
  std::vector<std::uint32_t> changed;
  std::unordered_map<std::uint64_t, std::uint32_t> by_key;
  std::uint64_t mapped_at_start = 0;
  std::uint64_t claimed = 0;
};

// Whether `by_key` files the node at `index` under `key`.
inline bool layout_store_files(const LayoutStore& store, std::uint32_t index, std::uint64_t key) {
  return index < store.nodes.size() && store.nodes[index].filed && store.nodes[index].key == key;
}

struct UpsertResult {
  std::uint32_t index = 0;
  bool dirty = false;
};

// What a node is measured by; `measured` false for nodes never measured.
struct MeasureRequest {
  bool measured = false;
  MeasureIdentity identity;
  bool force_remeasure = false;
};

LayoutStore layout_store_new(std::size_t n);
void layout_store_begin_pass(LayoutStore& store);
UpsertResult layout_store_upsert(LayoutStore& store, std::uint64_t key, std::uint32_t owner,
                                 LayoutStyle style, const MeasureRequest& measure, std::size_t mark,
                                 bool force_dirty);
void layout_store_keep(LayoutStore& store, std::uint32_t index, std::uint32_t owner);
void layout_store_set_style(LayoutStore& store, std::uint32_t index, LayoutStyle style);
void layout_store_mark_dirty(LayoutStore& store, std::uint32_t index);
void layout_store_free_unused(LayoutStore& store);
void layout_store_clear_dirty(LayoutStore& store);
void layout_store_drain_changed(LayoutStore& store);
// Files the layout nodes of a subtree that memo reuse carried over under the
// keys its records now have: forgets each old key, releases any node a new key
// held before, and files the old node under the new key.
void layout_store_rekey_range(LayoutStore& store, std::span<const std::uint64_t> old_keys,
                              std::span<const std::uint64_t> new_keys);

// The children of a node in the current pass.
inline const std::uint32_t* layout_store_children(const LayoutStore& store, std::uint32_t index) {
  return store.children.data() + store.nodes[index].children_start;
}

// Renumbering after compaction: old index → new index, kUnowned for freed
// nodes; empty when nothing moved.
std::vector<std::uint32_t> layout_store_compact_nodes(LayoutStore& store);

// Clears the cache of a retained node's layout node and of each ancestor's,
// stopping at the first ancestor whose cache already holds nothing. Works on
// any node list whose records have `parent` (optional index) and
// `layout_index`.
template <class Nodes>
void layout_store_mark_dirty_with_ancestors(LayoutStore& store, const Nodes& nodes,
                                            std::uint32_t retained_index) {
  std::optional<std::uint32_t> at = retained_index;
  bool first = true;
  while (at) {
    NodeCache& cache = store.nodes[nodes[*at].layout_index].cache;
    if (!first && node_cache_is_empty(cache)) return;
    node_cache_clear(cache);
    first = false;
    at = nodes[*at].parent;
  }
}

// Shrinks a sparse store (capacity above 64 with live nodes at most a
// quarter of it) and writes every retained node's new layout index.
template <class Nodes>
void layout_store_compact(LayoutStore& store, Nodes& nodes) {
  if (layout_store_compact_nodes(store).empty()) return;
  for (std::uint32_t n = 0; n < store.owners.size(); ++n) {
    const std::uint32_t owner = store.owners[n];
    if (owner != kUnowned && owner < nodes.size()) nodes[owner].layout_index = n;
  }
}

}  // namespace oskel
