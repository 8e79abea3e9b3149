#include "motion/node_motion.h"

#include <array>

#include "oskel-motion/props.h"
#include "oskel-runtime/motion_sampling.h"

namespace oskel {

bool node_motion_active(const MotionStore& store, const WindowRuntimeCore& runtime, NodeId node) {
  static constexpr std::array<PropId, 8> kPlacing{
      prop::kFrame, prop::kTravel,     prop::kPresence,     prop::kOffset,
      prop::kScale, prop::kPressScale, prop::kElementScale, prop::kRotation};
  // Asked of every node a commit could pass over: with nothing running, no
  // track lookup can find an active one.
  if (!store.active.empty()) {
    for (const PropId prop : kPlacing)
      if (prop_track_active(store, node, prop)) return true;
    if (node_shape_motion_active(store, node)) return true;
  }
  if (runtime.motion.scene.reduced_motion || runtime.moves.loops.empty()) return false;
  const auto loop = runtime.moves.loops.find(node);
  return loop != runtime.moves.loops.end() &&
         track_live_at(loop->second, motion_node_clock(store, node));
}

}  // namespace oskel
