#include "paint/presence_pass.h"

#include <algorithm>

#include "motion/element_loops.h"
#include "motion/scalar_props.h"
#include "oskel-motion/scene.h"

namespace oskel {
namespace {

// The node's own presence: its presence track while it has one, else its
// fading loop, else whether the scene shows it.
float own_presence(const WindowRuntimeCore& runtime, NodeId id, uint32_t scene_index) {
  const MotionWorld& world = runtime.motion;
  bool live = false;
  const float value = scene_presence_value(world, scene_index, &live);
  if (live) return value;
  if (runtime.moves.loops.contains(id)) return loop_opacity_factor(runtime, id);
  return world.scene.nodes[scene_index].phase == kShown ? 1.0f : 0.0f;
}

}  // namespace

bool presence_pre_pass(const WindowRuntimeCore& runtime, std::vector<NodePaintState>& states) {
  const NodeList& nodes = runtime.tree.nodes;
  if (std::ranges::none_of(nodes, [](const RetainedNode& n) { return n.presence_tracked != 0; }))
    return false;
  const MotionWorld& world = runtime.motion;
  const std::vector<uint32_t>& order = runtime.tree.paint_order;
  const size_t n = std::min(nodes.size(), states.size());
  for (size_t k = 0; k < n; ++k) {
    const uint32_t index = order.empty() ? static_cast<uint32_t>(k) : order[k];
    if (index >= n) continue;
    const RetainedNode& node = nodes[index];
    if (!(node.appearance.opacity > 0) && !node.presence_tracked) continue;
    const auto scene = scene_node_index(world, node.node_id);
    if (!scene) continue;
    float presence = std::clamp(own_presence(runtime, node.node_id, *scene), 0.0f, 1.0f);
    if (node.parent && *node.parent < n) {
      const RetainedNode& parent = nodes[*node.parent];
      presence *= states[*node.parent].presence;
      // A group with a presence of its own fades its children by its extra
      // opacity too.
      if (parent.presence_tracked) presence *= node_extra_opacity(world, parent);
    }
    states[index].presence = presence;
    states[index].presence_in_flight = presence > 0.001f && presence < 1.0f;
  }
  return true;
}

}  // namespace oskel
