/*
 * Carries memoised subtrees from one commit's node list to the next and keeps the table that finds
 * them in step. During flatten, `try_reuse_memo` validates a table entry against the element, its
 * surroundings and the layout store, then appends the records and notes a memo entry and a reused
 * range. After the commit, `commit_memo_table` uses those notes to turn positions in the previous
 * list into positions in the new one. If a build is dropped instead, the ranges tell which slots
 * of the previous list to fill again. Table positions are meaningful for one list only, so each
 * change of list needs its matching update.
 */
#include "commit/memo_reuse.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "commit/commit_carry.h"
#include "commit/element_path.h"
#include "oskel-motion/stop.h"
#include "oskel/element_equality.h"

namespace oskel {

namespace {

// The changes every carried record takes. The root takes its element's
// wish to show without an entrance afresh, as a built root would: a subtree
// carried to new paths has no scene nodes yet and would otherwise enter.
void settle_carried(RetainedNode& record, uint32_t i, uint32_t start, uint32_t base,
                    std::optional<uint32_t> root_parent, const Element& element) {
  // The root is handled apart because its old parent lies outside the carried range, where the
  // subtraction below would wrap. Inner parents are shifted by the distance the range travelled:
  // with start 40 and base 12, parent 43 becomes 15.
  if (i == 0) {
    record.parent = root_parent;
  } else if (record.parent) {
    record.parent = base + (*record.parent - start);
  }
  clear_per_commit_fields(record);
  if (i == 0 && element.props) record.no_appear = element.props->no_appear;
}

// Two empty handles match and an empty one never matches a filled one; otherwise the curves are
// compared by value, so separate but equal objects still allow reuse.
bool curves_match(const Rc<TransitionCurves>& stored, const Rc<TransitionCurves>& place) {
  if (!stored) return !place;
  return place && *stored == *place;
}

}  // namespace

bool memo_equal(const Element& element, const Element& snapshot) {
  // A modal region, like a text box, is always built from its view, and so
  // is one with live values: their running state is the commit's to carry.
  const auto modal = [](const Element& e) { return e.props && e.props->modal(); };
  // The child lists are compared by address, not by content: a rebuilt list with equal children
  // does not match. The comparison of the element's own fields comes last, after the cheaper tests
  // have ruled out most mismatches.
  return element.children.empty() && element.shared_children && element.live_bindings.empty() &&
         snapshot.live_bindings.empty() &&
         &*element.shared_children ==
             (snapshot.shared_children ? &*snapshot.shared_children : nullptr) &&
         !element.edit_binding && !modal(element) && !modal(snapshot) &&
         element_own_fields_equal(element, snapshot);
}

// Reads the parent from the list being built, so the parent's record must already be in `nodes`.
// Without a parent, the fields taken from it keep their defaults. Both the stored and the compared
// context come from here, which keeps them comparable.
MemoContext memo_context_of(const FlattenInherited& place, const NodeList& nodes) {
  MemoContext context;
  context.transition = place.spring;
  context.scale = place.scale;
  context.mode = place.mode;
  context.parent_virtual = place.stack_parent;
  if (place.parent) {
    const RetainedNode& parent = nodes[*place.parent];
    context.inheritable = parent.rare_or_empty().inheritable;
    context.parent_no_animation = parent.no_animation;
    context.parent_inert = parent.inert;
  }
  return context;
}

bool memo_context_equal(const MemoContext& a, const MemoContext& b) {
  return a.parent_virtual == b.parent_virtual && a.parent_no_animation == b.parent_no_animation &&
         a.parent_inert == b.parent_inert && a.mode == b.mode &&
         std::bit_cast<uint32_t>(a.scale) == std::bit_cast<uint32_t>(b.scale) &&
         a.transition.duration == b.transition.duration &&
         a.transition.bounce == b.transition.bounce && a.inheritable == b.inheritable;
}

bool memo_path_matches(std::string_view previous_root, std::string_view parent_path,
                       std::optional<std::string_view> key, uint64_t index) {
  std::string_view rest = previous_root;
  if (!parent_path.empty()) {
    // The separator is checked as well as the prefix, so that "a/bc" is not taken for a child of
    // "a/b". The size test comes before the index so that the read stays inside the string.
    if (!rest.starts_with(parent_path) || rest.size() <= parent_path.size() ||
        rest[parent_path.size()] != '/') {
      return false;
    }
    rest.remove_prefix(parent_path.size() + 1);
  }
  if (key) return rest == *key;
  // Without a key the last segment must be '#', an optional '+' and the child index. For parent
  // "a/b" and index 3, "a/b/#3" and "a/b/#+3" match, while "a/b/#3x" fails because parsing must
  // use up the whole rest.
  if (!rest.starts_with('#')) return false;
  rest.remove_prefix(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return error == std::errc{} && end == rest.data() + rest.size() && value == index;
}

bool memo_range_layout_reusable(const NodeList& previous, uint32_t start, uint32_t count,
                                const LayoutStore& store) {
  // With nothing filed in the store, only an empty range can be carried.
  if (store.by_key.empty()) return count == 0;
  constexpr uint32_t kAhead = 8;
  for (uint32_t i = start; i < start + count; ++i) {
    // The layout nodes lie far apart: ask for one a few records ahead.
    if (i + kAhead < previous.size() && previous[i + kAhead].layout_index < store.nodes.size()) {
      __builtin_prefetch(&store.nodes[previous[i + kAhead].layout_index]);
    }
    const RetainedNode& record = previous[i];
    if (record.taken || record.path.empty()) return false;
    if (!layout_store_files(store, record.layout_index, record.node_id)) return false;
    // An index past the end of `owners` is refused just like one with an owner, so a carried
    // record never shares a layout node claimed earlier in the pass.
    if (record.layout_index >= store.owners.size() ||
        store.owners[record.layout_index] != kUnowned) {
      return false;
    }
    if (store.nodes[record.layout_index].queued()) return false;
  }
  return true;
}

bool layout_key_claimed(const LayoutStore& store, NodeId id) {
  const auto found = store.by_key.find(id);
  if (found == store.by_key.end()) return false;
  // An id filed at an index that `owners` does not cover counts as claimed, which makes the caller
  // fall back to a normal build.
  return found->second >= store.owners.size() || store.owners[found->second] != kUnowned;
}

// Every return without a value comes before the first change to the list, the store, the id map or
// the counter, so the caller can still flatten the element as if this had not been called. A new
// check belongs before those changes too.
std::optional<uint32_t> try_reuse_memo(const Element& element, const FlattenInherited& place,
                                       std::string_view parent_path, LayoutStore& store,
                                       NodeList& nodes, FlattenContext& cx) {
  const MemoMark* mark = element.memo_mark ? &*element.memo_mark : nullptr;
  if (!mark || !mark->valid || !mark->snapshot || !cx.memo_table || cx.memo_table->empty()) {
    return std::nullopt;
  }
  const auto found = cx.memo_table->find(mark->memo_id);
  if (found == cx.memo_table->end()) return std::nullopt;
  const MemoTableEntry& e = found->second;
  NodeList& previous = *cx.previous;
  // The sum is taken in 64 bits so that a large start plus count cannot wrap and pass the bounds
  // tests below. A reuse limit of 0 turns reuse off, since a range that is not empty ends at 1 or
  // later.
  const uint64_t end = uint64_t{e.start} + e.count;
  if (e.count == 0 || end > cx.reuse_limit || end > previous.size()) return std::nullopt;
  const RetainedNode& root = previous[e.start];
  // The ids at both ends confirm that the entry still describes the records at these positions.
  if (root.taken || root.path.empty() || root.node_id != e.first_id ||
      previous[end - 1].node_id != e.last_id) {
    return std::nullopt;
  }
  if (!memo_context_equal(memo_context_of(place, nodes), e.context)) return std::nullopt;
  // A copy of the handle, not a reference: `nodes` grows below and may move its records, and the
  // curves are needed again for the memo entry.
  const Rc<TransitionCurves> parent_curves =
      place.parent ? nodes[*place.parent].curves : Rc<TransitionCurves>{};
  if (!curves_match(e.curves, parent_curves)) return std::nullopt;
  if (element.key_text != root.key) return std::nullopt;
  if (!memo_equal(element, *mark->snapshot)) return std::nullopt;
  if (!memo_range_layout_reusable(previous, e.start, e.count, store)) return std::nullopt;

  const std::optional<std::string_view> key =
      element.key_text ? std::optional<std::string_view>(*element.key_text) : std::nullopt;
  const bool same_path = memo_path_matches(root.path, parent_path, key, place.child_index);
  const auto base = static_cast<uint32_t>(nodes.size());
  // Read before the loops, because `root` refers to a slot in the previous list that may be moved
  // from.
  const uint32_t root_layout = root.layout_index;
  bool moved = false;
  if (same_path) {
    moved = cx.move_allowed;
    // Records go straight into the list: a record is large, and every
    // carried node of every unchanged region passes here each commit.
    for (uint32_t i = 0; i < e.count; ++i) {
      RetainedNode& old = previous[e.start + i];
      if (moved) {
        nodes.push_back(std::move(old));
        make_tombstone(old);
      } else {
        nodes.push_back(copy_retained_node(old));
      }
      // Settled in place after the push, so the parent index and the claimed layout node both
      // refer to the final position. The reference holds only until the next push.
      RetainedNode& record = nodes.back();
      settle_carried(record, i, e.start, base, place.parent, element);
      layout_store_keep(store, record.layout_index, base + i);
    }
    cx.cursor = static_cast<uint32_t>(end);
  } else {
    // The subtree moved elsewhere: its nodes take the ids of their new paths.
    const std::string new_root = child_path(parent_path, key, place.child_index);
    const std::string_view old_root = root.path;
    // Kept between calls to reuse their storage. They must be cleared first, because an earlier
    // call can leave moved-out strings or stop halfway.
    thread_local std::vector<std::string> paths;
    thread_local std::vector<uint64_t> old_ids, new_ids;
    paths.clear();
    old_ids.clear();
    new_ids.clear();
    // This first pass only works out paths and looks for clashes, so giving up here changes
    // nothing. With old root "a/#2" and new root "b/#0", the path "a/#2/x" becomes "b/#0/x". A
    // clash is a new path whose id already has its layout node claimed in this pass.
    for (uint32_t i = 0; i < e.count; ++i) {
      const std::string& old_path = previous[e.start + i].path;
      if (!old_path.starts_with(old_root)) misuse_stop("memo reuse: a path left its subtree");
      paths.push_back(new_root + old_path.substr(old_root.size()));
      const auto id = cx.path_ids->find(paths.back());
      if (id != cx.path_ids->end() && layout_key_claimed(store, id->second)) return std::nullopt;
    }
    for (uint32_t i = 0; i < e.count; ++i) {
      const auto id = cx.path_ids->find(paths[i]);
      NodeId node_id;
      // A path seen before gets its known id back; only an unknown path uses up the counter.
      if (id != cx.path_ids->end()) {
        node_id = id->second;
      } else {
        node_id = (*cx.id_counter)++;
        cx.path_ids->emplace(paths[i], node_id);
      }
      old_ids.push_back(previous[e.start + i].node_id);
      new_ids.push_back(node_id);
    }
    // The layout nodes are refiled under the new ids before any record claims one. The copied
    // records keep their layout indexes, which still name the same nodes.
    layout_store_rekey_range(store, old_ids, new_ids);
    for (uint32_t i = 0; i < e.count; ++i) {
      RetainedNode record = copy_retained_node(previous[e.start + i]);
      record.path = std::move(paths[i]);
      record.node_id = new_ids[i];
      settle_carried(record, i, e.start, base, place.parent, element);
      layout_store_keep(store, record.layout_index, base + i);
      nodes.push_back(std::move(record));
    }
  }
  // A reused region is recorded like a built one, so the next commit finds it at its new position.
  // The parent index is still valid here because the list has only grown at its end.
  cx.memo_entries->push_back(
      MemoEntry{mark->memo_id, base, e.count, parent_curves, memo_context_of(place, nodes)});
  cx.reused_ranges->push_back(ReusedRange{base, e.start, e.count, static_cast<uint8_t>(same_path),
                                          static_cast<uint8_t>(moved)});
  return root_layout;
}

NodeList take_reused_memo_nodes(NodeList previous) {
  previous.clear();
  return previous;
}

void paint_range_remap(MemoState& state, std::span<const uint32_t> moved_to) {
  const auto survives = [&](uint64_t i) {
    return i < moved_to.size() && moved_to[i] != kPrunedNode;
  };
  uint32_t survivors = 0;
  // Counts within the old live part, so the old count must be read here before it is replaced.
  for (uint32_t i = 0; i < state.live_count && i < moved_to.size(); ++i) survivors += survives(i);
  state.live_count = survivors;
  for (auto it = state.table.begin(); it != state.table.end();) {
    MemoTableEntry& entry = it->second;
    // For an empty entry at 0 this wraps, which is harmless because `kept` tests the count before
    // it uses `last`.
    const uint64_t first = entry.start, last = first + entry.count - 1;
    // Checking the two ends is enough as long as the prune keeps the nodes in order. An entry at 4
    // with 3 nodes, where 4 moves to 2 and 6 to 4, stays and starts at 2. Had node 5 been dropped,
    // 6 would move to 3 and the entry would go.
    const bool kept = entry.count > 0 && survives(first) && survives(last) &&
                      uint64_t{moved_to[last]} == uint64_t{moved_to[first]} + entry.count - 1;
    if (!kept) {
      it = state.table.erase(it);
      continue;
    }
    entry.start = moved_to[first];
    ++it;
  }
}

void evict_stale_memo_entries(CommitRecord& record, MemoState& state, uint64_t serial) {
  // No build yet in this commit (a relayout): nothing was or was not used.
  if (record.build_counter < serial || !memo_evict_before(record, serial)) return;
  thread_local std::vector<uint64_t> kept;
  kept.clear();
  // The surviving ids are collected after the eviction above, so the table loses exactly the
  // entries that have no region left in the record. They are sorted for the binary search below.
  record.memo_entries.for_each([](const MemoCacheEntry& entry) {
    if (entry.element.memo_mark) kept.push_back(entry.element.memo_mark->memo_id);
  });
  std::sort(kept.begin(), kept.end());
  std::erase_if(state.table, [](const auto& item) {
    return !std::binary_search(kept.begin(), kept.end(), item.first);
  });
}

void commit_memo_table(MemoState& state, const NodeList& nodes, uint32_t live_count,
                       const std::vector<MemoEntry>* entries,
                       const std::vector<ReusedRange>& ranges) {
  // Set even when no entries were passed, in which case the table itself stays as it is.
  state.live_count = live_count;
  if (!entries) return;
  // Ranges never overlap in the previous list (a record is carried once), so
  // the one that may contain an entry is the last starting at or before it.
  thread_local std::vector<const ReusedRange*> by_start;
  by_start.clear();
  for (const ReusedRange& r : ranges) by_start.push_back(&r);
  std::sort(by_start.begin(), by_start.end(), [](const ReusedRange* a, const ReusedRange* b) {
    return a->previous_start < b->previous_start;
  });
  for (auto it = state.table.begin(); it != state.table.end();) {
    MemoTableEntry& entry = it->second;
    // Finds the first range starting after the entry; the one before it is the candidate. With
    // ranges at 10 and 40, an entry at 25 is tested against the range at 10.
    const auto after = std::upper_bound(
        by_start.begin(), by_start.end(), entry.start,
        [](uint32_t start, const ReusedRange* r) { return start < r->previous_start; });
    const ReusedRange* r = after == by_start.begin() ? nullptr : *(after - 1);
    const bool carried =
        r && uint64_t{entry.start} + entry.count <= uint64_t{r->previous_start} + r->count;
    if (!carried) {
      it = state.table.erase(it);
      continue;
    }
    // The entry keeps its offset within the range: 25 in a range moved from 10 to 3 becomes 18.
    // The candidate starts at or before the entry, so the subtraction cannot wrap.
    entry.start = entry.start - r->previous_start + r->new_start;
    // A range carried to new paths took new node ids, so the ids kept for validation are read
    // again from the new list.
    if (!r->same_path) {
      entry.first_id = nodes[entry.start].node_id;
      entry.last_id = nodes[entry.start + entry.count - 1].node_id;
    }
    ++it;
  }
  // Runs after the loop above, which reads every start as a position in the previous list; entries
  // added earlier would be shifted or erased by mistake. An entry reaching past the live nodes is
  // not stored.
  for (const MemoEntry& m : *entries) {
    if (m.count == 0 || uint64_t{m.start} + m.count > live_count) continue;
    MemoTableEntry& entry = state.table[m.memo_id];
    entry.start = m.start;
    entry.count = m.count;
    entry.first_id = nodes[m.start].node_id;
    entry.last_id = nodes[m.start + m.count - 1].node_id;
    entry.curves = m.curves;
    entry.context = m.context;
  }
}

namespace {

void check_moved_path(const NodeList& current, const NodeList& built, uint32_t previous,
                      uint32_t index) {
  if (previous >= current.size() || index >= built.size()) {
    misuse_stop("reuse_memo_nodes: a moved path outside the lists");
  }
}

// Whether the run moved records and lies inside both lists (a run outside
// them stops).
bool moved_run(const NodeList& current, const NodeList& built, const ReusedRange& run) {
  // Ranges that were copied left their old slots whole, so they need no return.
  if (!run.moved || run.count == 0) return false;
  if (uint64_t{run.previous_start} + run.count > current.size() ||
      uint64_t{run.new_start} + run.count > built.size()) {
    misuse_stop("reuse_memo_nodes: a run outside the lists");
  }
  return true;
}

// The record back at its old place keeps the boxes and parent it had there,
// which its tombstone still holds.
void settle_returned(RetainedNode& record, const RetainedNode& tombstone) {
  record.parent = tombstone.parent;
  record.rect = tombstone.rect;
  record.window_rect = tombstone.window_rect;
  record.insets = tombstone.insets;
  record.taken = 0;
}

}  // namespace

void reuse_memo_nodes(NodeList& current, NodeList& built, std::span<const ReusedRange> runs,
                      std::span<const std::pair<uint32_t, uint32_t>> moved) {
  for (const auto& [previous, index] : moved) {
    check_moved_path(current, built, previous, index);
    current[previous].path = std::move(built[index].path);
  }
  for (const ReusedRange& run : runs) {
    if (!moved_run(current, built, run)) continue;
    for (uint32_t i = 0; i < run.count; ++i) {
      RetainedNode& c = current[run.previous_start + i];
      RetainedNode& b = built[run.new_start + i];
      // Must come before the swap, while `c` is still the tombstone holding the old parent and
      // boxes. Afterwards the tombstone sits in `built`.
      settle_returned(b, c);
      std::swap(c, b);
    }
  }
}

void restore_memo_nodes(NodeList& current, const NodeList& built, std::span<const ReusedRange> runs,
                        std::span<const std::pair<uint32_t, uint32_t>> moved) {
  for (const auto& [previous, index] : moved) {
    check_moved_path(current, built, previous, index);
    current[previous].path = built[index].path;
  }
  for (const ReusedRange& run : runs) {
    if (!moved_run(current, built, run)) continue;
    for (uint32_t i = 0; i < run.count; ++i) {
      RetainedNode& c = current[run.previous_start + i];
      // Copied and settled aside, then assigned, because the assignment overwrites the tombstone
      // that `settle_returned` reads.
      RetainedNode record = copy_retained_node(built[run.new_start + i]);
      settle_returned(record, c);
      c = std::move(record);
    }
  }
}

}  // namespace oskel
