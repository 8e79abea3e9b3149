/*
 * Keeps layout nodes in an indexed pool, finds them again by key on the next pass and records
 * which ones changed. A pass opens with layout_store_begin_pass, which disowns the nodes and turns
 * the current child lists into the previous ones. Upsert and keep then claim nodes and append
 * their child lists to store.children, and layout_store_free_unused recycles mapped nodes that
 * nobody claimed. Changed nodes wait in store.changed, guarded by a queued bit in each node, until
 * layout_store_drain_changed empties it.
 */
#include "oskel-layout/layout_store.h"

#include <algorithm>
#include <utility>

namespace oskel {

namespace {

// The queued bit mirrors membership in store.changed, so a node changed several times before a
// drain is listed once.
void queue(LayoutStore& store, std::uint32_t index) {
  LayoutNode& node = store.nodes[index];
  if (node.queued()) return;
  node.child_word |= kQueuedBit;
  store.changed.push_back(index);
}

// layout_style_equal aborts when both styles are compact, so that pair has to take the other
// comparison.
bool styles_equal(const LayoutStyle& a, const LayoutStyle& b) {
  if (a.expanded || b.expanded) return layout_style_equal(a, b);
  return layout_style_compact_equal(a, b);
}

LayoutNode default_node() {
  return LayoutNode{};
}

}  // namespace

LayoutStore layout_store_new(std::size_t n) {
  LayoutStore store;
  // The commit leaves a store for no nodes in the window while it works on
  // the real one, and a steady commit allocates nothing: that one takes no
  // room, not even for its child stack, which grows if it is ever used.
  if (n == 0) return store;
  store.nodes.reserve(n);
  store.owners.reserve(n);
  store.previous_children.reserve(n);
  store.children.reserve(n);
  store.child_stack.reserve(64);
  store.by_key.reserve(n);
  return store;
}

// After the swap a node's children_start is an offset into previous_children until the node is
// claimed, when it becomes an offset into children. Clearing keeps the vectors' capacity for
// reuse.
void layout_store_begin_pass(LayoutStore& store) {
  std::swap(store.children, store.previous_children);
  store.children.clear();
  store.child_stack.clear();
  std::fill(store.owners.begin(), store.owners.end(), kUnowned);
  store.mapped_at_start = store.by_key.size();
  store.claimed = 0;
}

UpsertResult layout_store_upsert(LayoutStore& store, std::uint64_t key, std::uint32_t owner,
                                 LayoutStyle style, const MeasureRequest& measure, std::size_t mark,
                                 bool force_dirty) {
  // The node's children are the stack entries from mark upward: with 7 entries and mark 4, three
  // indices move to store.children and the stack shrinks back to 4. Mark must not exceed the stack
  // size.
  const std::size_t c = store.child_stack.size() - mark;
  const auto p = static_cast<std::uint32_t>(store.children.size());
  store.children.insert(store.children.end(), store.child_stack.begin() + mark,
                        store.child_stack.end());
  store.child_stack.resize(mark);
  const std::uint32_t measured_bit = measure.measured ? kMeasuredBit : 0;
  const MeasureIdentity identity = measure.measured ? measure.identity : MeasureIdentity{};

  const auto found = store.by_key.find(key);
  if (found == store.by_key.end()) {
    LayoutNode node = default_node();
    node.style = std::move(style);
    node.children_start = p;
    // The child count shares this word with the queued and measured bits, so it must stay below
    // them.
    node.child_word = static_cast<std::uint32_t>(c) | kQueuedBit | measured_bit;
    node.measure_context = identity;
    node.key = key;
    node.filed = true;
    std::uint32_t index;
    if (!store.free.empty()) {
      index = store.free.back();
      store.free.pop_back();
      store.nodes[index] = std::move(node);
      store.owners[index] = owner;
    } else {
      index = static_cast<std::uint32_t>(store.nodes.size());
      store.nodes.push_back(std::move(node));
      store.owners.push_back(owner);
    }
    store.changed.push_back(index);
    store.by_key.emplace(key, index);
    return {index, true};
  }

  const std::uint32_t index = found->second;
  LayoutNode& node = store.nodes[index];
  // A node claimed twice in one pass compares with its list of this pass.
  const std::vector<std::uint32_t>& old_list =
      store.owners[index] == kUnowned ? store.previous_children : store.children;
  if (store.owners[index] == kUnowned) ++store.claimed;
  store.owners[index] = owner;
  const std::uint32_t old_count = node.child_count();
  bool children_changed = old_count != c;
  if (!children_changed) {
    // Only the child indices are compared. The list's offset moves from pass to pass and is no
    // change in itself.
    children_changed =
        !std::equal(old_list.begin() + node.children_start,
                    old_list.begin() + node.children_start + old_count, store.children.begin() + p);
  }
  bool style_changed = !styles_equal(node.style, style);
  if (style_changed) node.style = std::move(style);
  node.children_start = p;
  bool changed = style_changed || children_changed;
  const bool was_queued = node.queued();
  bool now_queued;
  if (node.measured() == measure.measured) {
    if (measure.measured && (measure.force_remeasure || node.measure_context != measure.identity)) {
      changed = true;
    }
    // An earlier change that has not been drained keeps its queued bit, even if this call finds
    // nothing new.
    now_queued = changed || was_queued;
  } else {
    changed = true;
    now_queued = true;
  }
  node.child_word = static_cast<std::uint32_t>(c) | (now_queued ? kQueuedBit : 0) | measured_bit;
  node.measure_context = identity;
  if (now_queued && !was_queued) store.changed.push_back(index);
  // force_dirty empties the cache and is reported to the caller as a change, but does not by
  // itself put an existing node in store.changed.
  if (changed || force_dirty) layout_store_mark_dirty(store, index);
  return {index, changed || force_dirty};
}

// Claims a node without comparing anything, carrying its child list over from the previous pass.
// children_start must still be an offset into previous_children when this runs.
void layout_store_keep(LayoutStore& store, std::uint32_t index, std::uint32_t owner) {
  if (store.owners[index] == kUnowned) ++store.claimed;
  store.owners[index] = owner;
  LayoutNode& node = store.nodes[index];
  const auto start = static_cast<std::uint32_t>(store.children.size());
  const auto begin = store.previous_children.begin() + node.children_start;
  store.children.insert(store.children.end(), begin, begin + node.child_count());
  node.children_start = start;
}

void layout_store_set_style(LayoutStore& store, std::uint32_t index, LayoutStyle style) {
  store.nodes[index].style = std::move(style);
  queue(store, index);
  layout_store_mark_dirty(store, index);
}

// Drops the cached results of this node alone; its ancestors are not touched.
void layout_store_mark_dirty(LayoutStore& store, std::uint32_t index) {
  node_cache_clear(store.nodes[index].cache);
}

// New nodes do not count as claimed, so equal counters mean that the nodes mapped at the start
// were all claimed and the scan can be skipped.
void layout_store_free_unused(LayoutStore& store) {
  if (store.claimed == store.mapped_at_start) return;
  for (auto it = store.by_key.begin(); it != store.by_key.end();) {
    const std::uint32_t index = it->second;
    if (store.owners[index] != kUnowned) {
      ++it;
      continue;
    }
    store.nodes[index] = default_node();
    store.free.push_back(index);
    it = store.by_key.erase(it);
  }
}

// Empties the layout cache of each mapped node, so the next layout computes them afresh. The
// queued bits and store.changed stay as they are.
void layout_store_clear_dirty(LayoutStore& store) {
  for (const auto& [key, index] : store.by_key) layout_store_mark_dirty(store, index);
}

void layout_store_drain_changed(LayoutStore& store) {
  for (const std::uint32_t index : store.changed) {
    // Compaction can shrink the node vector, so a listed index may lie past its end.
    if (index < store.nodes.size()) store.nodes[index].child_word &= ~kQueuedBit;
  }
  store.changed.clear();
}

// Unmaps all the old keys before filing any new one, so overlapping ranges work: moving 1, 2 to 2,
// 3 does not evict the node that held 2. A node still holding a new key is recycled, even when the
// matching old key was not found.
void layout_store_rekey_range(LayoutStore& store, std::span<const std::uint64_t> old_keys,
                              std::span<const std::uint64_t> new_keys) {
  std::vector<std::uint32_t> indices;
  indices.reserve(old_keys.size());
  for (const std::uint64_t key : old_keys) {
    const auto it = store.by_key.find(key);
    indices.push_back(it == store.by_key.end() ? kUnowned : it->second);
    if (it == store.by_key.end()) continue;
    store.nodes[it->second].filed = false;
    store.by_key.erase(it);
  }
  for (std::size_t i = 0; i < new_keys.size() && i < indices.size(); ++i) {
    const auto held = store.by_key.find(new_keys[i]);
    if (held != store.by_key.end()) {
      store.nodes[held->second] = default_node();
      store.owners[held->second] = kUnowned;
      store.free.push_back(held->second);
      store.by_key.erase(held);
    }
    if (indices[i] == kUnowned) continue;
    store.by_key[new_keys[i]] = indices[i];
    store.nodes[indices[i]].key = new_keys[i];
    store.nodes[indices[i]].filed = true;
  }
}

// Acts only when capacity exceeds 64 and at most a quarter is live: capacity 1000 with 100 live
// nodes shrinks to room for 200. Returns the new index for each old one, with kUnowned for dropped
// nodes, or an empty vector if nothing moved.
std::vector<std::uint32_t> layout_store_compact_nodes(LayoutStore& store) {
  const std::size_t capacity = store.nodes.capacity();
  const std::size_t live = store.by_key.size();
  if (capacity <= 64 || 4 * live > capacity) return {};
  const std::size_t c = std::max<std::size_t>(2 * live, 32);
  std::vector<std::uint32_t> remap(store.nodes.size(), kUnowned);
  std::vector<LayoutNode> nodes;
  std::vector<std::uint32_t> owners;
  nodes.reserve(c);
  owners.reserve(c);
  for (auto& [key, old] : store.by_key) {
    const auto n = static_cast<std::uint32_t>(nodes.size());
    remap[old] = n;
    LayoutNode node = std::exchange(store.nodes[old], default_node());
    node_cache_clear(node.cache);
    nodes.push_back(std::move(node));
    owners.push_back(store.owners[old]);
    old = n;
  }
  for (std::uint32_t& child : store.children) child = remap[child];
  store.nodes = std::move(nodes);
  store.owners = std::move(owners);
  store.free = {};
  // Room for the store to double again before the map grows.
  store.by_key.rehash(0);
  store.by_key.reserve(c);
  if (store.children.capacity() > c) {
    std::vector<std::uint32_t> shrunk;
    shrunk.reserve(std::max(store.children.size(), c));
    shrunk.assign(store.children.begin(), store.children.end());
    store.children = std::move(shrunk);
  }
  // These lists still hold old indices and are dropped. The renumbered children take their place
  // at the next layout_store_begin_pass.
  store.previous_children = {};
  store.previous_children.reserve(c);
  if (store.child_stack.capacity() > 64) {
    std::vector<std::uint32_t> shrunk;
    shrunk.reserve(std::max<std::size_t>(store.child_stack.size(), 64));
    shrunk.assign(store.child_stack.begin(), store.child_stack.end());
    store.child_stack = std::move(shrunk);
  }
  return remap;
}

}  // namespace oskel
