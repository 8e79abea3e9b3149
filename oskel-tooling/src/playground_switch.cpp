/*
 * Takes nodes still in their exit phase out of the motion scene, then cancels the pointer, ends
 * the wheel sequence and empties the interaction keys.
 */
#include "oskel-tooling/playground_switch.h"

#include "oskel-motion/scene.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/wheel_sequence.h"

namespace oskel {

namespace {

void cut_exits(WindowRuntimeCore& runtime) {
  MotionWorld& world = runtime.motion;
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (scene_presence_state(world, node.node_id).phase != kExiting) continue;
    // Looked up node by node, as removing an ancestor's subtree may already have taken this one.
    if (const auto index = scene_node_index(world, node.node_id))
      scene_remove_subtree(world, *index);
  }
}

}  // namespace

void playground_entry_switched(WindowRuntimeCore& runtime) {
  cut_exits(runtime);
  pointer_cancel(runtime);
  end_wheel_sequence(runtime);
  runtime.pointer.interaction_keys = {};
}

}  // namespace oskel
