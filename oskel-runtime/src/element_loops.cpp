/*
 * Keeps a loop track for each node that asks for one, and samples the tracks as an opacity factor
 * or a spin angle. The samplers look only at the track map, so sync_element_loops has to run after
 * the nodes change for them to follow. A node without a fitting loop gets the neutral value, 1 for
 * opacity and 0 for the angle.
 */
#include "oskel-runtime/element_loops.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

#include "oskel-runtime/motion_rates.h"

namespace oskel {
void sync_element_loops(WindowRuntimeCore& runtime) {
  std::unordered_set<NodeId> asking;
  // Live nodes come first in the list; those from `live_node_count` on are leaving.
  for (uint32_t i = 0; i < runtime.live_node_count && i < runtime.nodes.size(); ++i) {
    const RetainedNode& node = runtime.nodes[i];
    if (!node.loop) continue;
    asking.insert(node.node_id);
    // try_emplace leaves an existing track in place, so loop_start meets its state again and not a
    // fresh track.
    auto [track, inserted] = runtime.loops.try_emplace(node.node_id, loop_track_new());
    (void)inserted;
    loop_start(track->second, *node.loop, node_motion_clock(runtime, node.node_id));
  }
  // Leaving nodes keep their loop while they fade out.
  for (uint32_t i = runtime.live_node_count; i < runtime.nodes.size(); ++i)
    asking.insert(runtime.nodes[i].node_id);
  // Leaving nodes joined the set without a track being made, so this spares the loops they had and
  // starts none.
  std::erase_if(runtime.loops, [&](const auto& entry) { return !asking.contains(entry.first); });
}

float loop_opacity_factor(const WindowRuntimeCore& runtime, NodeId node) {
  const auto track = runtime.loops.find(node);
  if (track == runtime.loops.end()) return 1.0f;
  if (!std::holds_alternative<Oscillate>(track->second.spec.variant)) return 1.0f;
  const double now = node_motion_clock(runtime, node);
  return std::clamp(loop_sample(track->second, runtime.motion.scene.reduced_motion, now, now), 0.0f,
                    1.0f);
}

float loop_spin_angle(const WindowRuntimeCore& runtime, NodeId node) {
  const auto track = runtime.loops.find(node);
  if (track == runtime.loops.end()) return 0.0f;
  if (!std::holds_alternative<Spin>(track->second.spec.variant)) return 0.0f;
  const double now = node_motion_clock(runtime, node);
  return loop_sample(track->second, runtime.motion.scene.reduced_motion, now, now);
}

bool element_loops_running(const WindowRuntimeCore& runtime) {
  // Under reduced motion a pulse rests at its first value: nothing moves.
  if (runtime.motion.scene.reduced_motion) return false;
  return !runtime.loops.empty();
}

}  // namespace oskel
