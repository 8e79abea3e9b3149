#pragma once
// Hover and press visuals: an element's second fill shows over its background
// while the pointer is over it, its further paint while it is pressed, and an
// element with a press scale shrinks while pressed. Each frame heads every
// such node's hover level, press level and press scale (motion properties)
// for where the pointer is; the paint build lays the fills over the
// background by those levels and the scene scales the node. Hover needs no
// handler: what counts is the node's painted shape under the pointer. A
// hover fill shows at once and fades out over 0.1 s unless the element
// gives its own hover transition; a hover owner inside an element takes the
// hover from it. A press fill comes in over 0.1 s and goes over 0.25 s; the
// press scale goes in over 0.1 s and springs back over 0.25 s (none with
// reduced motion).

#include "oskel-motion/color.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// Returns whether a level was set moving (another frame is needed).
bool update_hover_motion(WindowRuntimeCore& runtime);

// Whether an element whose hover fill would change is itself moving: then
// hover holds still until it settles, so that fills do not flicker across
// elements sliding under a still pointer.
bool hover_fills_held_by_motion(const WindowRuntimeCore& runtime);

// `background` (linear, straight) with the node's hover and press fills laid
// over it by their current levels.
Rgba hover_fills_over(const MotionWorld& world, NodeId id, const Appearance& a,
                      const Rgba& background);

// `background` with the node's focus fill over it while it has focus.
Rgba focus_fill_over(const WindowRuntimeCore& runtime, const RetainedNode& node,
                     const Rgba& background);

}  // namespace oskel
