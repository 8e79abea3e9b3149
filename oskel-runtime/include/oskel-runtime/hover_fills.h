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
#include "oskel-runtime/pointer_state.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// The innermost hover owner under the pointer: the longest key wins, the
// later node on a tie.
std::optional<uint32_t> hover_owner_at_pointer(const WindowRuntimeCore& runtime);

// Where node `i`'s hover level heads this frame, with `held` the key of the
// element holding the pointer and `owner` the hover owner under it; none
// for a node without a hover fill or on its way out.
std::optional<HoverMotionState> hover_motion_state(const WindowRuntimeCore& runtime, uint32_t i,
                                                   const std::string* held,
                                                   std::optional<uint32_t> owner);

// Whether hover is frozen by motion, as the caller found it this frame or
// to be worked out here.
enum class HoverMotionMode : uint8_t { moving = 0, frozen = 1, evaluate = 2 };

// Heads the levels for where the pointer is. Returns whether a level was
// set moving or a press level is still on its way (another frame is needed).
bool update_hover_motion(WindowRuntimeCore& runtime, HoverMotionMode mode);

// Whether an element whose hover level would change is itself moving: then
// hover holds still until it settles, so that fills do not flicker across
// elements sliding under a still pointer.
bool hover_levels_held_by_motion(const WindowRuntimeCore& runtime);

// `background` (linear, straight) with the node's hover and press fills laid
// over it by their current levels.
Rgba hover_fills_over(const MotionWorld& world, NodeId id, const Appearance& a,
                      const Rgba& background);

// `background` with the node's focus fill over it while it has focus.
Rgba focus_fill_over(const WindowRuntimeCore& runtime, const RetainedNode& node,
                     const Rgba& background);

}  // namespace oskel
