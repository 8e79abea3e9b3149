#pragma once
// The window's paint order: bottom first, the order hit testing walks
// backwards. Usually list order (then `paint_order` stays empty); sticky
// nodes paint above their plain siblings, raised (anchored or modal) nodes
// above the sticky ones, and lifted subtrees (flights, top-layer nodes) after
// the whole tree.

#include <cstdint>
#include <string_view>
#include <vector>

#include "oskel-runtime/retained_node.h"

namespace oskel {

struct TreeIndexInput {
  bool sticky_layers = false;     // some node is sticky: order layers within each child list
  bool top_layer = false;         // some node paints its subtree above the main tree
  std::vector<uint32_t> flights;  // node indices of travelling nodes
  // Paths of the elements that keyed sticky entries hold: they sit on the
  // sticky layer too.
  std::vector<std::string_view> sticky_paths;
};

// Whether a node sits on the sticky layer; the scroll code answers it.
bool node_is_sticky(const RetainedNode& node);

// Fills `paint_order`; leaves it empty when it equals list order.
void index_tree(const NodeList& nodes, const TreeIndexInput& input,
                std::vector<uint32_t>& paint_order);

}  // namespace oskel
