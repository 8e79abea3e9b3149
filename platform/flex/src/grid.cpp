#include "box.h"
namespace kiv::flex {
LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_block_layout(tree, node, input);
}
}
