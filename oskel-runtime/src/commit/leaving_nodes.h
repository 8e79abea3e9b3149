#pragma once
// Nodes that left the tree while their exit animation still plays stay in
// the window's node list, after the live nodes, until the motion scene lets
// them go: the commit appends them, the paint phase prunes them once their
// scene node is gone. Everything that looks for live nodes skips them (see
// exit_mask.h); `WindowRuntimeCore::live_node_count` says where they start.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Appends the nodes of `previous` that left the tree but still have a scene
// node to runtime.tree.nodes, frozen as they were: a leaving child keeps its
// parent when that parent is still in the list (live or leaving), a secure
// field shows its mask only. Sets live_node_count to the live count first.
// Other previous nodes are left in `previous`, to be dropped with it.
void append_leaving_nodes(WindowRuntimeCore& runtime, NodeList& previous);

// Rebuilds the window's paint order for its current list: sticky and
// raised layers, top-layer subtrees and flying nodes above the tree, leaving
// nodes among their old siblings; empty when that is list order.
void refresh_paint_order(WindowRuntimeCore& runtime);

// The paint phase's upkeep of the flights: a flight whose node left the
// tree or whose travel the scene ended stops painting above the tree and
// holding hover, and the paint order is built again without it. Returns
// whether any flight went.
bool prune_landed_flights(WindowRuntimeCore& runtime);

// Drops the leaving nodes whose scene node is gone, remapping the parent
// links of the ones kept and every table keyed by node index; what was kept
// for a dropped node (its viewport, loop, reveal, cached layer, a list state
// under its path) goes with it. Returns whether any node went.
bool prune_leaving_nodes(WindowRuntimeCore& runtime);

}  // namespace oskel
