#pragma once
// KeyIndex: which node a key or key path names, and which text nodes hold a
// span with a key, without scanning the node list. It holds hashes and
// indices only; every lookup confirms a candidate against the node's own
// path and key. It is stale as soon as a commit changed the list.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-motion/detail/flat_map.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

// One state of a window's node list.
struct TreeStamp {
  bool set = false;
  uint64_t generation = 0;
  uint64_t count = 0;
  const void* storage = nullptr;
  bool operator==(const TreeStamp&) const = default;
};

// The heads of the key and span chains are open-addressing tables: once a
// window's tree has reached its usual size, a rebuild allocates nothing.
struct KeyIndex {
  TreeStamp built_for;
  TreeStamp requested_for;
  std::vector<int32_t> key_next;
  std::vector<std::pair<uint32_t, uint32_t>> span_links;
  detail::FlatMap<uint64_t> key_heads;   // key hash -> first node, as u32
  detail::FlatMap<uint64_t> span_heads;  // span key hash -> last link, as u32
};

TreeStamp tree_stamp(const NodeList& nodes, uint64_t generation);

void rebuild_key_index(KeyIndex& index, const NodeList& nodes);
std::optional<uint32_t> key_index_lookup(const KeyIndex& index, const NodeList& nodes,
                                         std::string_view query);
// The first node on the key-hash chain of `part` (a '/'-bounded suffix of
// `query`, or the whole) that the whole `query` names.
std::optional<uint32_t> key_index_match_part(const KeyIndex& index, const NodeList& nodes,
                                             std::string_view query, std::string_view part);
std::vector<uint32_t> key_index_find_path(const KeyIndex& index, std::string_view text);

// The same answer as key_index_lookup, by a scan of the list.
std::optional<uint32_t> find_node_by_key_path(const NodeList& nodes, std::string_view query);

// The rule before a batch of `reads` lookups against the window's own list:
// use the index when it was built for this list; rebuild it when the batch
// is large (more than 8) or an earlier batch already asked for this list.
// Returns whether the index may be used.
bool key_index_prepare(KeyIndex& index, const NodeList& nodes, uint64_t generation, size_t reads);

}  // namespace oskel
