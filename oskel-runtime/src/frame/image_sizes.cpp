#include "frame/image_sizes.h"

#include <algorithm>

#include "oskel-layout/layout_store.h"
#include "oskel-layout/layout_style.h"
#include "oskel-runtime/pixels_content.h"

namespace oskel {

std::vector<NodeId> take_image_ratio_changes(WindowRuntimeCore& runtime) {
  std::vector<NodeId> changed;
  if (!runtime.tree.image_ratio_any) return changed;
  NodeList& nodes = runtime.tree.nodes;
  LayoutStore& store = runtime.layout;
  // Leaving nodes, after the live ones, have no layout of their own.
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count, nodes.size());
  for (uint32_t i = 0; i < live; ++i) {
    RetainedNode& node = nodes[i];
    if (!node.rare || !node.rare->image_ratio_computed) continue;
    const auto& extras = node.appearance.extras;
    if (!extras || !extras->content) continue;
    const auto* cell = dynamic_cast<const PixelsCell*>(extras->content->cell.get());
    if (!cell) continue;
    const auto [width, height] = pixels_size(cell->pixels);
    const float ratio =
        width != 0 && height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    // A ratio that is not a number never equals the one seen now.
    if (ratio == node.rare->image_ratio) continue;
    changed.push_back(node.node_id);
    make_mut(node.rare).image_ratio = ratio;
    // The box takes the new proportions in its layout node too: a memoised
    // region that shows the picture keeps that node as it is.
    if (node.layout_index >= store.nodes.size()) continue;
    layout_style_set(store.nodes[node.layout_index].style, [&](ExpandedStyle& e) {
      if (ratio > 0) {
        e.aspect_ratio = ratio;
      } else {
        e.aspect_ratio.reset();
      }
    });
    layout_store_mark_dirty_with_ancestors(store, nodes, i);
  }
  return changed;
}

}  // namespace oskel
