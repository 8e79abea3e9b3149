/*
 * Walks the replaced list and looks up each record's successor by node id, so the tree's id map
 * must already describe the installed list. State passes one way, from the old record into the new
 * one, and then the motion world is corrected for binding kinds that went away.
 */
#include "commit/live_carry.h"

#include <algorithm>

#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

const LiveBinding* same_binding(const NodeLive& was, const LiveBinding& b) {
  const auto it = std::ranges::find_if(was.bindings, [&](const LiveBinding& old) {
    return old.kind == b.kind && old.signal == b.signal;
  });
  return it == was.bindings.end() ? nullptr : &*it;
}

bool binds(const RetainedNode& node, LiveKind kind) {
  return node.live && std::ranges::any_of(node.live->bindings,
                                          [&](const LiveBinding& b) { return b.kind == kind; });
}

}  // namespace

void carry_live_bindings(WindowRuntimeCore& runtime, const NodeList& previous, bool reset) {
  NodeList& nodes = runtime.tree.nodes;
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count, nodes.size());
  for (const RetainedNode& old : previous) {
    if (old.taken || !old.live || old.live->bindings.empty()) continue;
    const std::optional<uint32_t> at = runtime.tree.id_to_index.find(old.node_id);
    // Indexes from the live count on are skipped, so only a node within the live part inherits
    // anything.
    if (!at || *at >= live) continue;
    RetainedNode& node = nodes[*at];
    // A record taken over whole keeps its bindings as they are.
    if (node.live == old.live) continue;
    if (node.live) {
      bool kept_colour = false;
      for (LiveBinding& b : node.live->bindings) {
        const LiveBinding* was = same_binding(*old.live, b);
        if (!was) continue;
        // Under a reset both fields are blanked together, so no old value counts as already
        // applied.
        b.has_last = !reset && was->has_last;
        b.last = reset ? LiveValue{} : was->last;
        kept_colour = kept_colour || b.kind == LiveKind::fill_color;
      }
      if (kept_colour) node.appearance.fill = old.appearance.fill;
    }
    MotionWorld& world = runtime.motion;
    // A node that lost its whole live record also gets here, because `binds` answers false without
    // one.
    if (binds(old, LiveKind::offset) && !binds(node, LiveKind::offset)) {
      scene_set_offset_now(world, node.node_id, node.appearance.offset[0],
                           node.appearance.offset[1]);
    }
    if (binds(old, LiveKind::scale) && !binds(node, LiveKind::scale))
      scene_set_scalar_now(world, node.node_id, prop::kScale, value_kind::kScale, 1.0f);
  }
}

}  // namespace oskel
