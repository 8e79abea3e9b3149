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

namespace oskel {

std::optional<uint32_t> node_index_by_path(const NodeList& nodes, const PathIdMap& path_ids,
                                           const NodeIdMap& id_to_index, std::string_view path);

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
