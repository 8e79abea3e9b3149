/*
 * Resolves a path to a list index through two maps, and tests whether a node found that way still
 * fits what the caller knows about it.
 */
#include "commit/node_lookup.h"

namespace oskel {

std::optional<uint32_t> node_index_by_path(const NodeList& nodes, const PathIdMap& path_ids,
                                           const NodeIdMap& id_to_index, std::string_view path) {
  const auto id = path_ids.find(path);
  if (id != path_ids.end() && !id_to_index.empty()) {
    const auto index = id_to_index.find(id->second);
    // A map hit counts only if the slot still holds that id, so a stale index leads to the scan
    // below. The scan returns the first node with the path.
    if (index && *index < nodes.size() && nodes[*index].node_id == id->second) return index;
  }
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].path == path) return i;
  }
  return std::nullopt;
}

bool node_is_virtual_stack(NodeId id, std::string_view path, const RetainedNode& node) {
  return node.node_id == id && node.path == path && node.rare_or_empty().list_b != nullptr;
}

bool node_is_vertical_viewport(NodeId id, const VirtualListState& list, const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return node.node_id == id && node.path == list.viewport_path &&
         rare.scroll_mode != ScrollMode::none && rare.scroll_axes != ScrollAxes::horizontal &&
         rare.list_b == nullptr;
}

}  // namespace oskel
