#pragma once
// Which element is under a point, whether a point lies in an element, and
// where it lies in the element's own coordinates. The answers come from the
// last paint build (painted rectangles, clips, turns, hit regions) so that
// they match what the user sees. Nothing here allocates.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Minimum edges inside, maximum edges outside.
inline bool point_in_rect(float x, float y, const std::array<float, 4>& rect) {
  return rect[0] <= x && x < rect[2] && rect[1] <= y && y < rect[3];
}

// Leaving, disabled, or outside the active focus trap.
bool node_excluded(const WindowRuntimeCore& runtime, uint32_t index);
// Any of on_press, on_double_press, on_hover, on_drag or a drag-out provider.
bool node_has_pointer_slots(const RetainedNode& node);
// A text field: the node owns an edit model or edits one in the app's state.
bool node_edits_text(const RetainedNode& node);

bool hit_test_node(const WindowRuntimeCore& runtime, uint32_t index, float x, float y);
// Whether (x, y) lies in `rect`, a rectangle in node `id`'s turned space.
bool rect_hit_in_node_space(const WindowRuntimeCore& runtime, NodeId id,
                            const std::array<float, 4>& rect, float x, float y);
// Where `rect`, a rectangle (min, max) in node `id`'s turned space, shows
// in the window: the bounds of its turned corners, cut to the turn's
// bounds; unchanged for a node that is not turned.
std::array<float, 4> node_rect_to_window(const WindowRuntimeCore& runtime, NodeId id,
                                         const std::array<float, 4>& rect);
std::array<float, 2> pointer_local_position(const WindowRuntimeCore& runtime, uint32_t index,
                                            float x, float y);

// The topmost region whose node takes pointer input at the point.
std::optional<uint32_t> hit_target_at(const WindowRuntimeCore& runtime, float x, float y);
// Whether the region holds the point, in its node's turned space when the
// frame turns anything.
bool region_contains(const WindowRuntimeCore& runtime, const HitRegion& region, float x, float y);
// The element a press at the point goes to: for text one can select, the
// element around it that takes presses, unless a link of the text is under
// the point.
std::optional<uint32_t> press_target_at(const WindowRuntimeCore& runtime, float x, float y);
// The index of the node's link painted under the point, as the last paint
// laid it out.
std::optional<uint32_t> link_at_point(const WindowRuntimeCore& runtime, uint32_t index, float x,
                                      float y);
// The editable field a press on the node edits, if any.
std::optional<uint32_t> edit_target_of(const WindowRuntimeCore& runtime, uint32_t index);
// The key of the element a secondary press at the point goes to.
std::optional<std::string> secondary_press_target(const WindowRuntimeCore& runtime, float x,
                                                  float y);

}  // namespace oskel
