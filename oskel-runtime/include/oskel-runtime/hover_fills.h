#pragma once
// Hover and press fills: an element's second fill shows over its background
// while the pointer is over it, its further paint while it is pressed. Each
// frame heads every such node's hover and press levels (motion properties)
// for where the pointer is; the paint build lays the fills over the
// background by those levels. A hover fill shows at once and fades out over
// 0.1 s; a press fill comes in over 0.1 s and goes over 0.25 s.

#include "oskel-motion/color.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// Returns whether a level was set moving (another frame is needed).
bool update_hover_fills(WindowRuntimeCore& runtime);

// `background` (linear, straight) with the node's hover and press fills laid
// over it by their current levels.
Rgba hover_fills_over(const MotionWorld& world, NodeId id, const Appearance& a,
                      const Rgba& background);

}  // namespace oskel
