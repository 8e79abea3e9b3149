#pragma once
// Memo reuse: a memoised element whose root still equals the memo scope's
// snapshot, in the same surroundings as before, takes the previous commit's
// nodes of its whole subtree instead of being flattened again. Its nodes are
// moved over (their old slots become tombstones), or copied when moving is
// not allowed, or copied under new paths when the subtree moved elsewhere;
// their layout nodes and caches stay. After apply the window's memo table is
// brought up to date from the entries flatten recorded and the ranges it
// carried.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "commit/flatten.h"

namespace oskel {

// The layout index of the reused subtree root, or none: flatten builds it.
std::optional<uint32_t> try_reuse_memo(const Element& element, const FlattenInherited& place,
                                       std::string_view parent_path, LayoutStore& store,
                                       NodeList& nodes, FlattenContext& cx);

// The element's own fields equal the snapshot's and its children are the
// snapshot's shared list.
bool memo_equal(const Element& element, const Element& snapshot);

MemoContext memo_context_of(const FlattenInherited& place, const NodeList& nodes);
bool memo_context_equal(const MemoContext& a, const MemoContext& b);

// Whether a subtree that had root path `previous_root` sits at the same path
// below `parent_path` with this key or child index.
bool memo_path_matches(std::string_view previous_root, std::string_view parent_path,
                       std::optional<std::string_view> key, uint64_t index);

// Whether every record of a previous range can be carried over with its
// layout node: not taken, with a path, its node filed under its NodeId at
// its own layout index and not yet claimed or queued in this pass.
bool memo_range_layout_reusable(const NodeList& previous, uint32_t start, uint32_t count,
                                const LayoutStore& store);
// Whether the NodeId's layout node is already claimed in this pass.
bool layout_key_claimed(const LayoutStore& store, NodeId id);

// Brings the memo table in line with the new list.
void commit_memo_table(MemoState& state, const NodeList& nodes, uint32_t live_count,
                       const std::vector<MemoEntry>* entries,
                       const std::vector<ReusedRange>& ranges);

// After a commit was applied: drops the memoised regions that no build of
// it used, and then every table entry whose region went with them.
void evict_stale_memo_entries(CommitRecord& record, MemoState& state, uint64_t serial);

// A node index the paint phase's prune dropped, in its old-to-new table.
inline constexpr uint32_t kPrunedNode = UINT32_MAX;

// Follows the paint phase's prune: `moved_to` holds every old node's new
// index (kPrunedNode for a dropped one). The live count the table was made
// with counts only the survivors; a range whose nodes all survive, still
// side by side, moves with them; any other range is forgotten, and what it
// shared goes with it.
void paint_range_remap(MemoState& state, std::span<const uint32_t> moved_to);

// Empties the previous list once the new one is in, keeping its storage
// for the next build. The records memo reuse moved into the new list left
// tombstones, which hold nothing, so every slot is dropped alike and none
// twice.
NodeList take_reused_memo_nodes(NodeList previous);

// Gives back to `current` what a discarded build moved out of it.
void reuse_memo_nodes(NodeList& current, NodeList& built, std::span<const ReusedRange> runs,
                      std::span<const std::pair<uint32_t, uint32_t>> moved);

// Gives back to `current` copies of what a build moved out of it, the
// build keeping its own records: the next layout pass of the same commit
// takes them over from the build, and `current` stays whole for the apply.
void restore_memo_nodes(NodeList& current, const NodeList& built, std::span<const ReusedRange> runs,
                        std::span<const std::pair<uint32_t, uint32_t>> moved);

}  // namespace oskel
