#pragma once
// Before a relayout (the tree laid out again without a new view), which nodes
// count as changed, and which whole subtrees can be carried over untouched:
// nodes the remount pass built and that nothing marked dirty.

#include <cstdint>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/scroll_state.h"

namespace oskel {

// A clean remounted subtree a relayout carries over: a reused range with the
// same start in both lists and both flags set, so that the reuse machinery
// takes it as it takes memo reuse.
using RelayoutSpan = ReusedRange;

// One byte per node (1 = dirty) and the clean remounted subtrees.
void relayout_dirty_mask(const NodeList& nodes, const VirtualListMap& lists,
                         const PathIdMap& path_ids, const NodeIdMap& id_to_index,
                         std::vector<uint8_t>& mask, std::vector<RelayoutSpan>& spans);

}  // namespace oskel
