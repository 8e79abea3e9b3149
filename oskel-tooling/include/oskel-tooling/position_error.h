#pragma once
// How far the travelling nodes of a motion scene are from where layout put
// them: the trace's measure of motion that has not yet arrived.

#include <cstdint>

#include "oskel-motion/scene.h"

namespace oskel {

struct ScenePositionError {
  std::uint64_t edges = 0;  // four per compared node
  double largest_px = 0;
};

// Over the alive, travelling nodes: the largest distance, in physical
// pixels, between an edge of the node's laid-out frame and the same edge of
// the frame the scene shows for it. A difference that is not a number is
// passed over.
ScenePositionError scene_position_error(const MotionWorld& world);

}  // namespace oskel
