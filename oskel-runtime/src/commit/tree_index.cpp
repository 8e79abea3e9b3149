/*
 * Works out the order in which a node list is painted. Child and sibling links are built first,
 * with siblings grouped by layer when sticky layers are on; a depth-first walk then emits each
 * parent before its children. Lifted subtrees, from the flights and top-layer nodes, are left out
 * of that walk and appended after it, so they paint over the rest. An empty result stands for
 * plain index order.
 */
#include "commit/tree_index.h"

#include <algorithm>

namespace oskel {

namespace {

uint8_t layer_class(const RetainedNode& node, const std::vector<std::string_view>& sticky_paths) {
  const NodeRare& rare = node.rare_or_empty();
  if (rare.anchor && rare.anchor->anchor_key) return 2;
  // A modal element (its dismiss handler's mode set) paints over the
  // siblings it shuts off.
  if (node.props && node.props->modal()) return 2;
  if (node_is_sticky(node)) return 1;
  if (std::find(sticky_paths.begin(), sticky_paths.end(), node.path) != sticky_paths.end())
    return 1;
  return 0;
}

struct Walk {
  const NodeList& nodes;
  const std::vector<uint32_t>& first_child;
  const std::vector<uint32_t>& next_sibling;
  const std::vector<uint32_t>& lifted;
  std::vector<uint32_t>& out;

  // Binary search needs `lifted` sorted, which index_tree does before it builds the Walk.
  bool is_lifted(uint32_t i) const { return std::binary_search(lifted.begin(), lifted.end(), i); }

  // Depth first from `start`, never climbing above `stop` (n = the whole tree).
  void run(uint32_t start, uint32_t stop, bool skip_lifted_start) {
    const auto n = static_cast<uint32_t>(nodes.size());
    uint32_t at = start;
    while (at != n) {
      // Skipping a lifted node prunes its whole subtree, since its children are never entered. A
      // lifted node nested in another is skipped there as well and gets its own run.
      const bool skip = (at != start || skip_lifted_start) && is_lifted(at);
      if (!skip) {
        out.push_back(at);
        if (first_child[at + 1] != n) {
          at = first_child[at + 1];
          continue;
        }
      }
      // Next sibling, climbing as needed.
      while (true) {
        // Tested before the sibling link, so a run over one lifted subtree ends at its root and
        // does not stray into that root's siblings.
        if (at == stop) return;
        if (next_sibling[at] != n) {
          at = next_sibling[at];
          break;
        }
        if (!nodes[at].parent) return;
        at = *nodes[at].parent;
      }
    }
  }
};

}  // namespace

bool node_is_sticky(const RetainedNode& node) {
  return node.rare_or_empty().sticky_edge != 255;
}

void index_tree(const NodeList& nodes, const TreeIndexInput& input,
                std::vector<uint32_t>& paint_order) {
  const auto n = static_cast<uint32_t>(nodes.size());
  // Slot 0 heads the list of parentless nodes and slot i + 1 the children of node i; the value n
  // means none.
  std::vector<uint32_t> first_child(n + 1, n);
  std::vector<uint32_t> next_sibling(n, n);
  const auto link = [&](uint32_t i) {
    const uint32_t s = nodes[i].parent ? *nodes[i].parent + 1 : 0;
    next_sibling[i] = first_child[s];
    first_child[s] = i;
  };
  if (!input.sticky_layers) {
    for (uint32_t i = n; i-- > 0;) link(i);
  } else {
    // Linking prepends, so indexes run downwards and the class painted last is linked first.
    // Siblings 1, 2, 3 of classes 2, 0, 1 end up as 2, 3, 1.
    for (const uint8_t cls : {2, 1, 0}) {
      for (uint32_t i = n; i-- > 0;) {
        if (layer_class(nodes[i], input.sticky_paths) == cls) link(i);
      }
    }
  }
  std::vector<uint32_t> lifted = input.flights;
  if (input.top_layer) {
    for (uint32_t i = 0; i < n; ++i) {
      if (nodes[i].appearance.top_layer()) lifted.push_back(i);
    }
  }
  std::sort(lifted.begin(), lifted.end());
  // A node can be both in flight and top-layer; left twice, its subtree would be painted twice.
  lifted.erase(std::unique(lifted.begin(), lifted.end()), lifted.end());

  paint_order.clear();
  Walk walk{nodes, first_child, next_sibling, lifted, paint_order};
  if (first_child[0] != n) walk.run(first_child[0], n, true);
  for (const uint32_t r : lifted) {
    // Flight indexes beyond the node list are ignored.
    if (r < n) walk.run(r, r, false);
  }
  // With node 0 the parent of 1 and 2, lifting 1 gives 0, 2, 1, which is kept; 0, 1, 2 would be
  // cleared.
  bool identity = paint_order.size() == n;
  for (uint32_t i = 0; identity && i < n; ++i) identity = paint_order[i] == i;
  if (identity) paint_order.clear();
}

}  // namespace oskel
