/*
 * Marks changed nodes with their ancestors, then cuts the remounted nodes into spans in one pass
 * over the list. It relies on parents standing before their children and subtrees being
 * contiguous.
 */
#include "commit/relayout_mask.h"

namespace oskel {

namespace {

void mark_with_ancestors(const NodeList& nodes, std::vector<uint8_t>& mask, uint32_t i) {
  // Stops at the first marked node, whose ancestors are marked already.
  for (std::optional<uint32_t> at = i; at && !mask[*at]; at = nodes[*at].parent) mask[*at] = 1;
}

}  // namespace

void relayout_dirty_mask(const NodeList& nodes, const VirtualListMap& lists,
                         const PathIdMap& path_ids, const NodeIdMap& id_to_index,
                         std::vector<uint8_t>& mask, std::vector<RelayoutSpan>& spans) {
  const auto n = static_cast<uint32_t>(nodes.size());
  mask.assign(n, 0);
  spans.clear();
  if (!id_to_index.empty()) {
    for (const auto& [path, state] : lists) {
      const auto id = path_ids.find(path);
      if (id == path_ids.end()) continue;
      const auto index = id_to_index.find(id->second);
      if (index && *index < n) mark_with_ancestors(nodes, mask, *index);
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    const RetainedNode& node = nodes[i];
    if (!node.remounted) {
      mark_with_ancestors(nodes, mask, i);
      continue;
    }
    const bool has_children = i + 1 < n && nodes[i + 1].parent == i;
    const auto parent = node.parent;
    // Shallow means the root, its children and its grandchildren. Marking those with children
    // splits the tree into smaller spans.
    const bool shallow = i == 0 || parent == 0u || (parent && nodes[*parent].parent == 0u);
    if (has_children && shallow) mask[i] = 1;
  }
  for (uint32_t k = 0; k < n;) {
    if (!nodes[k].remounted) {
      ++k;
      continue;
    }
    if (mask[k]) {
      spans.push_back(RelayoutSpan{k, k, 1, 1, 1});
      ++k;
      continue;
    }
    // With parents 5 and 6 at nodes 6 and 7, and parent 2 at node 8, the span from 5 holds 3
    // nodes.
    uint32_t end = k + 1;
    while (end < n && nodes[end].parent && *nodes[end].parent >= k) ++end;
    spans.push_back(RelayoutSpan{k, k, end - k, 1, 1});
    k = end;
  }
}

}  // namespace oskel
