#include "motion/color_transition.h"

namespace oskel {

void transition_node_color(MotionWorld& world, NodeId node, PropId prop,
                           const std::optional<Rgba>& previous, const Rgba& target, bool instant,
                           float duration, float bounce) {
  const bool unchanged = previous && *previous == target;  // a NaN never equals
  // The common case returns before the track index is probed.
  if (unchanged && !instant) return;
  const bool tracked = motion_find_track(world.store, node, prop).has_value();
  if (!tracked) {
    // Without a track the node shows the element's own colour.
    if (unchanged || !previous || instant) return;
    scene_set_color_now(world, node, prop, *previous);
  }
  if (instant) {
    scene_set_color_now(world, node, prop, target);
  } else {
    scene_animate_color(world, node, prop, target, duration, bounce);
  }
}

}  // namespace oskel
