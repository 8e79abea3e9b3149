#include "motion/element_loops.h"

#include "oskel-motion/store.h"
#include "oskel-runtime/motion_sampling.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

#include "motion/motion_rates.h"
#include "oskel-motion/scene.h"

namespace oskel {
namespace {

bool drifts(const LoopTrack& track) {
  return std::holds_alternative<Drift>(track.spec.variant) ||
         std::holds_alternative<EasedDrift>(track.spec.variant);
}

// A node whose drift stopped goes back to its own offset.
void end_drift(WindowRuntimeCore& runtime, NodeId id) {
  const auto index = runtime.tree.id_to_index.find(id);
  if (!index || *index >= runtime.tree.nodes.size()) return;
  const auto [x, y] = runtime.tree.nodes[*index].appearance.offset;
  if (scene_offset_value(runtime.motion, id)) scene_set_offset_now(runtime.motion, id, x, y);
}

}  // namespace

void sync_element_loops(WindowRuntimeCore& runtime, bool reset) {
  const bool hold_sequences = reset || runtime.moves.motion_off;
  std::unordered_set<NodeId> asking;
  for (uint32_t i = 0; i < runtime.tree.live_node_count && i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.loop) continue;
    asking.insert(node.node_id);
    auto [track, inserted] = runtime.moves.loops.try_emplace(node.node_id, loop_track_new());
    const bool drifted = !inserted && drifts(track->second);
    const double now = node_motion_clock(runtime, node.node_id);
    loop_start(track->second, *node.loop, now);
    loop_set_active(track->second, true, now);
    if (hold_sequences && std::holds_alternative<Sequence>(track->second.spec.variant))
      track->second.finished = 1;
    if (drifted && !drifts(track->second)) end_drift(runtime, node.node_id);
  }
  // Leaving nodes keep their loop while they fade out.
  for (uint32_t i = runtime.tree.live_node_count; i < runtime.tree.nodes.size(); ++i)
    asking.insert(runtime.tree.nodes[i].node_id);
  std::erase_if(runtime.moves.loops, [&](const auto& entry) {
    if (asking.contains(entry.first)) return false;
    if (drifts(entry.second)) end_drift(runtime, entry.first);
    return true;
  });
}

float loop_opacity_factor(const WindowRuntimeCore& runtime, NodeId node) {
  const auto track = runtime.moves.loops.find(node);
  if (track == runtime.moves.loops.end()) return 1.0f;
  const LoopTrack& loop = track->second;
  const LoopVariant& kind = loop.spec.variant;
  const bool fades = std::holds_alternative<Oscillate>(kind) ||
                     std::holds_alternative<ClockKeyframes>(kind) ||
                     std::holds_alternative<Sequence>(kind);
  if (!fades) return 1.0f;
  const bool reduced = runtime.motion.scene.reduced_motion;
  const double now = node_motion_clock(runtime, node);
  // Keyframes on the shared clock keep every such element of the window in
  // step: they follow the window's clock, not the node's own.
  const float value =
      std::clamp(loop_sample(loop, reduced, now, runtime.frame.frame_clock), 0.0f, 1.0f);
  const std::optional<SequenceKey> key = sequence_sample(loop, reduced, now);
  return key ? value * key->weight : value;
}

float loop_spin_angle(const WindowRuntimeCore& runtime, NodeId node) {
  const auto track = runtime.moves.loops.find(node);
  if (track == runtime.moves.loops.end()) return 0.0f;
  if (!std::holds_alternative<Spin>(track->second.spec.variant)) return 0.0f;
  const double now = node_motion_clock(runtime, node);
  return loop_sample(track->second, runtime.motion.scene.reduced_motion, now, now);
}

void apply_loop_offsets(WindowRuntimeCore& runtime) {
  for (const auto& [id, track] : runtime.moves.loops) {
    const auto index = runtime.tree.id_to_index.find(id);
    if (!index || *index >= runtime.tree.nodes.size()) continue;
    const std::optional<EasePoint> f = loop_pair_sample(track, runtime.motion.scene.reduced_motion,
                                                        node_motion_clock(runtime, id));
    if (!f) continue;
    const RetainedNode& node = runtime.tree.nodes[*index];
    const std::array<float, 2> target{(*f)[0] * node.rect[2], (*f)[1] * node.rect[3]};
    const auto current = scene_offset_value(runtime.motion, id);
    if (!current || *current != target)
      scene_set_offset_now(runtime.motion, id, target[0], target[1]);
  }
}

namespace {

// Whether the last paint showed the node; before the node list's first
// paint every node counts.
bool shown_by_paint(const WindowRuntimeCore& runtime, NodeId id) {
  const PaintFrame& paint = runtime.paint;
  if (paint.painted_generation != runtime.tree.tree_generation ||
      paint.on_screen.size() != runtime.tree.nodes.size()) {
    return true;
  }
  const std::optional<uint32_t> index = runtime.tree.id_to_index.find(id);
  return index && *index < paint.on_screen.size() && paint.on_screen[*index] == 1;
}

}  // namespace

bool element_loops_running(const WindowRuntimeCore& runtime) {
  // Under reduced motion a pulse rests at its first value: nothing moves.
  if (runtime.motion.scene.reduced_motion) return false;
  // A sequence that played out, or a loop that was switched off and has
  // faded, needs no more frames; nor does one that nobody sees.
  for (const auto& [id, loop] : runtime.moves.loops) {
    if (!shown_by_paint(runtime, id)) continue;
    const double t = motion_node_clock(runtime.motion.store, id);
    // One that has yet to start keeps the frames coming until it does.
    if (t < loop.origin || track_live_at(loop, t)) return true;
  }
  return false;
}

}  // namespace oskel
