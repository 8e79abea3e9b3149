#pragma once
// Whether a colour change of one node reaches the motion store, and how: a
// colour that already has a track is always steered through it (retargeted
// or snapped); a colour without one only gets a track when an existing node
// changes it while animations are allowed, starting from the old colour.

#include <optional>

#include "oskel-motion/scene.h"

namespace oskel {

// `previous` and `target` are linear colours (the store's colour lanes).
void transition_node_color(MotionWorld& world, NodeId node, PropId prop,
                           const std::optional<Rgba>& previous, const Rgba& target, bool instant,
                           float duration, float bounce);

}  // namespace oskel
