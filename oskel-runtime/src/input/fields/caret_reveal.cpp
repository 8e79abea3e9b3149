/*
 * Compares the focused field's caret, anchor and text size with the record in `scroll.caret_seen`,
 * and scrolls the viewports around the field to the caret. The request updates that record and
 * answers once per change; the reveal never reads it, so it acts on each call. Resetting the
 * record, as the edit keys do, makes the next request fire even for an unmoved caret.
 */
#include "input/fields/caret_reveal.h"

#include "input/fields/caret.h"
#include "input/fields/field_layout.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel/edit_binding.h"
#include "scroll/frame_scrolling.h"
#include "scroll/reveal_target.h"
#include "selection/selection_geometry.h"

namespace oskel {

namespace {

// The caret's rectangle (x, y, width, height) at the field's layout place,
// before any viewport offset: the place viewports measure reveals against.
std::optional<std::array<float, 4>> caret_layout_rect(const WindowRuntimeCore& runtime,
                                                      const RetainedNode& node) {
  if (!node.text || !node.text_layout || !node.edit_binding) return std::nullopt;
  const FieldLayout field(*node.text_layout, node.text->text);
  const FieldLayout::CaretSpot spot = field.caret_at(shown_selection(node).caret);
  // Layout units become points here: 30 units at scale 2 give 15. A scale of zero or less counts
  // as 1.
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  float height = (spot.bottom - spot.top) / d;
  // A layout without lines gives an all-zero spot, so the style supplies the height: a 16-point
  // font with no line height set gives 20.
  if (!(height > 0))
    height = node.text->style.line_height > 0 ? node.text->style.line_height
                                              : 1.25f * node.text->style.font_size;
  return std::array<float, 4>{node.window_rect[0] + node.insets[0] + spot.x / d,
                              node.window_rect[1] + node.insets[1] + spot.top / d, 1.5f, height};
}

}  // namespace

bool take_caret_reveal_request(WindowRuntimeCore& runtime) {
  const auto field = focused_text_field(runtime);
  if (!field) {
    // Forgotten without a focused field, so returning to the same field with the same caret asks
    // again.
    runtime.scroll.caret_seen.reset();
    return false;
  }
  const RetainedNode& node = runtime.tree.nodes[*field];
  if (!node.edit_binding) return false;
  const EditStateSnapshot& shown = node.edit_binding->snapshot;
  CaretSeen seen{node.path, shown.caret, shown.anchor, shown.text.size()};
  if (runtime.scroll.caret_seen == seen) return false;
  // Until the field is laid out there is nothing to show; try again then.
  if (!caret_layout_rect(runtime, node)) return false;
  runtime.scroll.caret_seen = std::move(seen);
  return true;
}

bool reveal_caret(WindowRuntimeCore& runtime) {
  const auto field = focused_text_field(runtime);
  if (!field) return false;
  const auto rect = caret_layout_rect(runtime, runtime.tree.nodes[*field]);
  if (!rect) return false;
  bool changed = false;
  // The rectangle excludes viewport offsets, so the vertical scroll leaves it valid for the
  // horizontal pass.
  for (const bool vertical : {true, false}) {
    for (std::optional<uint32_t> at = field; at; at = runtime.tree.nodes[*at].parent) {
      const RetainedNode& node = runtime.tree.nodes[*at];
      if (!(vertical ? is_vertical_viewport(node) : is_horizontal_viewport(node))) continue;
      changed |= scroll_axis_into_view(runtime, *at, vertical, *rect, scroll_margin_of(node));
      break;
    }
  }
  return changed;
}

}  // namespace oskel
