#pragma once
// Hover: which elements with a hover-change handler are under the pointer,
// their enter and leave reports (at once, or after the element's delays),
// and the window's hover target, the element a press would go to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The keys of the elements with on_hover_change under the pointer (every
// one, nested or overlapping), plus, while something holds the pointer,
// the hovered ancestors of the captured element; and the nodes among them
// that were not hovered before.
struct HoverCandidates {
  std::vector<std::string> keys;
  std::vector<uint32_t> new_indices;
};
// None when hover has no work at all.
std::optional<HoverCandidates> hover_candidates(const WindowRuntimeCore& runtime);

// Makes `keys` the hovered set: reports leaves and enters of elements
// without delays at once, schedules those with delays. With `keep`, the
// previous set stays (less the keys whose elements went).
void update_hover_targets(WindowRuntimeCore& runtime, std::vector<std::string> keys, bool keep);

// Records a delayed report as made and queues it.
void update_hover_keys(WindowRuntimeCore& runtime, std::string key, bool hovered);

// Delayed reports due by `now` (seconds on the frame clock), in order.
void apply_due_hover_changes(WindowRuntimeCore& runtime, double now);

// A node leaves the tree: its key drops out of the hovered and reported
// lists and its delayed reports go. When it was shown hovered its handler
// hears the leave now, though the element is gone; a new element under the
// same key is then entered afresh.
void drop_stale_hover(WindowRuntimeCore& runtime, const RetainedNode& leaving);

// The first node with `key` that is not leaving and whose every ancestor is
// shown, and whether it takes hover (not disabled, inside the open scope).
struct KeyedHoverNode {
  bool enabled = false;
  uint32_t index = 0;
};
std::optional<KeyedHoverNode> node_index_by_key(const WindowRuntimeCore& runtime,
                                                std::string_view key);

// Whether the node or an ancestor is moving: its frame, offset, travel or
// scale animating, a spring of it not yet settled, its loop fading in or
// out, or it flying to a new place.
bool node_in_motion(const WindowRuntimeCore& runtime, uint32_t index);

// Hover holds still while elements move under a pointer that does not: no
// capture, no input since the window's motion last came to rest, and the
// element under the pointer, the hover target, a hover that would change or
// a hover level that would move is moving. `states` are this frame's hover
// levels when the caller has them; without, they are worked out here.
bool hover_frozen_by_motion(const WindowRuntimeCore& runtime, std::optional<uint32_t> target,
                            const HoverCandidates* candidates,
                            const std::vector<HoverMotionState>* states);

// Hover at the pointer: the hovered set and the hover target (a Hover
// record when it changes), both kept while hover is frozen by motion.
// `motion_busy`: something in the window still moves. Returns whether hover
// is frozen.
bool update_pointer_hover(WindowRuntimeCore& runtime, float x, float y, bool motion_busy);

// The hovered set again, after the pointer moved or left.
void refresh_hover(WindowRuntimeCore& runtime);

// Hover at the point a motion reached: the hovered set again, and whether
// an element that takes hover is under the point. A pointer that moved
// while motion ran stops counting as such once the motion is still.
void paint_hover_focus(WindowRuntimeCore& runtime, float x, float y);

// Whether the element under the pointer is no longer the recorded hover
// target, so a frame must run for its hover look and help bubble: the hover
// target moves on only in a frame's hover step, and a still window draws no
// frame for a pointer move alone.
bool hover_target_stale(const WindowRuntimeCore& runtime);

// The paint's hover step: due reports, then hover at the pointer. Returns
// whether hover is frozen, none when the pointer is not over the window.
std::optional<bool> paint_hover_step(WindowRuntimeCore& runtime, bool motion_busy);

}  // namespace oskel
