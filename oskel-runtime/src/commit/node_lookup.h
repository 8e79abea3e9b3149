#pragma once
// Finding retained nodes by path, as the measure walk and the commit driver
// do before layout: through the window's path and NodeId maps when they are
// current, by a scan when they are not.

#include <cstdint>
#include <optional>
#include <string_view>

#include "commit/element_path.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/virtual_list.h"

namespace oskel {

std::optional<uint32_t> node_index_by_path(const NodeList& nodes, const PathIdMap& path_ids,
                                           const NodeIdMap& id_to_index, std::string_view path);

// Whether `node` is still the virtual stack of that id and path.
bool node_is_virtual_stack(NodeId id, std::string_view path, const RetainedNode& node);

// Whether `node` is still the viewport `list` scrolls in: that id, the list's
// viewport path, a scroll viewport that scrolls vertically and is not itself
// a virtual stack.
bool node_is_vertical_viewport(NodeId id, const VirtualListState& list, const RetainedNode& node);

// Advances `it` to the next entry of a path-keyed map whose key lies strictly
// below `path`; false when the entries run out.
template <class Iterator>
bool next_entry_below_path(Iterator& it, Iterator end, std::string_view path) {
  for (; it != end; ++it) {
    if (path_is_below(it->first, path)) return true;
  }
  return false;
}

}  // namespace oskel
