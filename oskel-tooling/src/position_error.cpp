#include "oskel-tooling/position_error.h"

#include <array>
#include <cmath>

#include "oskel-motion/props.h"

namespace oskel {

ScenePositionError scene_position_error(const MotionWorld& world) {
  const MotionScene& scene = world.scene;
  ScenePositionError error;
  float largest = 0;
  for (std::uint32_t index = 0; index < scene.nodes.size(); ++index) {
    const SceneNode& node = scene.nodes[index];
    if (!node.alive || !node.travelling) continue;
    // The laid-out frame in window points: where the node's frame track is
    // heading (its own frame when it has none), under the frames its
    // ancestors are heading for.
    const std::array<float, 2> ancestors = scene_ancestors_offset(world, index, false);
    const Rect heading = prop_target_rect(world.store, node.id, prop::kFrame).value_or(node.frame);
    const float left = heading.x + ancestors[0], top = heading.y + ancestors[1];
    const std::array<float, 4> target{left, top, left + heading.width, top + heading.height};
    const VisualEdges shown = scene_node_travel_frame(world, index);
    const std::array<float, 4> at{shown.left, shown.top, shown.right, shown.bottom};
    for (int edge = 0; edge < 4; ++edge) {
      const float difference = std::fabs(target[edge] - at[edge]);
      if (difference > largest) largest = difference;
    }
    error.edges += 4;
  }
  error.largest_px = static_cast<double>(largest) * static_cast<double>(scene.scale_factor);
  return error;
}

}  // namespace oskel
