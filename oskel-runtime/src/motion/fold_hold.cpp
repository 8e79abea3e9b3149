/*
 * Maintains a list of holds and a parallel list of links from each held node to its stack, with at
 * most one entry per node in either. Both pruning passes filter the holds first, then drop links
 * that lost theirs.
 */
#include "motion/fold_hold.h"

#include <algorithm>

#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"

namespace oskel {
namespace {

// The links follow the list: a link whose node lost its entry goes.
void prune_links(FoldHolds& holds) {
  std::erase_if(holds.links,
                [&](const FoldHoldLink& link) { return !fold_hold_lists(holds, link.node); });
}

bool scales(const MotionStore& store, NodeId node) {
  return motion_find_track(store, node, prop::kScale).has_value();
}

}  // namespace

void add_fold_hold(FoldHolds& holds, NodeId node, NodeId stack, double extent, double since) {
  // Clearing old entries makes a repeated add a replacement: extent 60, then 40 for the same node,
  // leaves only 40.
  std::erase_if(holds.list, [&](const FoldHold& h) { return h.node == node; });
  std::erase_if(holds.links, [&](const FoldHoldLink& l) { return l.node == node; });
  holds.list.push_back({node, extent, since});
  holds.links.push_back({node, stack});
}

bool fold_hold_lists(const FoldHolds& holds, NodeId node) {
  return std::any_of(holds.list.begin(), holds.list.end(),
                     [&](const FoldHold& h) { return h.node == node; });
}

void prune_fold_holds(WindowRuntimeCore& runtime) {
  FoldHolds& holds = runtime.moves.row_motion.fold_holds;
  if (holds.list.empty()) return;
  const NodeIdMap& index = runtime.tree.id_to_index;
  std::erase_if(holds.list, [&](const FoldHold& h) { return !index.contains(h.node); });
  prune_links(holds);
}

// True means at least one hold was dropped, not that some remain.
bool keep_fold_holds(WindowRuntimeCore& runtime) {
  FoldHolds& holds = runtime.moves.row_motion.fold_holds;
  if (holds.list.empty()) return false;
  const MotionStore& store = runtime.motion.store;
  const size_t before = holds.list.size();
  // Either an exit in progress or a scale track is enough to keep a hold.
  std::erase_if(holds.list, [&](const FoldHold& h) {
    const bool leaving = scene_presence_state(runtime.motion, h.node).phase == kExiting;
    return !(leaving || scales(store, h.node));
  });
  // Erasing can only shrink the list, so an equal size means the links still match.
  if (holds.list.size() == before) return false;
  prune_links(holds);
  return true;
}

}  // namespace oskel
