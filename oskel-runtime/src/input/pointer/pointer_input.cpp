#include "oskel-runtime/pointer_input.h"

#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/drop_targets.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"

namespace oskel {

namespace {

const CursorValue* own_cursor(const RetainedNode& node) {
  return node.props && !node.props->cursor.is_none() ? &node.props->cursor : nullptr;
}

CursorValue cursor_of(const WindowRuntimeCore& runtime, uint32_t index, float x, float y) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const CursorValue* own = own_cursor(node);
  const bool over_link =
      !runtime.selection.state.dragging && link_at_point(runtime, index, x, y).has_value();
  // A link in a text field opens from a click as it does in selectable
  // text, so it shows the hand there too; the rest of the field edits.
  if (node_edits_text(node) || node.kind == "textbox") {
    if (over_link && (!own || *own == CursorValue(CursorKind::Text))) return CursorKind::Pointer;
    if (node_edits_text(node) && own) return *own;
    return CursorKind::Text;
  }
  // A link inside selectable text is followed by a click, not selected.
  if (node_is_selectable(node) && over_link) return CursorKind::Pointer;
  for (std::optional<uint32_t> i = index; i; i = runtime.tree.nodes[*i].parent) {
    if (const CursorValue* set = own_cursor(runtime.tree.nodes[*i])) return *set;
  }
  return CursorKind::Default;
}

// While a selection is dragged the cursor is the one of the element that
// holds the selection, wherever the pointer goes.
std::optional<uint32_t> selection_holder(const WindowRuntimeCore& runtime) {
  const auto anchor = resolve_anchor_node(runtime);
  if (!anchor) return std::nullopt;
  if (const auto root = selection_root_of(runtime, *anchor)) return root;
  return anchor;
}

std::optional<uint32_t> cursor_target(const WindowRuntimeCore& runtime, float x, float y) {
  const PointerState& p = runtime.pointer;
  if (p.capture && runtime.selection.state.dragging) return selection_holder(runtime);
  if (p.capture) {
    const auto index = node_by_key(runtime, p.capture->key);
    if (!index || node_excluded(runtime, *index)) return std::nullopt;
    return index;
  }
  const auto hit = hit_target_at(runtime, x, y);
  const bool text_hit = hit && (node_edits_text(runtime.tree.nodes[*hit]) ||
                                node_is_selectable(runtime.tree.nodes[*hit]));
  if (runtime.pointer.hover_frozen && !p.secondary_press_key && runtime.pointer.hover_target) {
    // While typing animates the text under a still pointer the hover stays
    // on the element it was on; a text inside that element still decides
    // between the hand over its links and the I-beam.
    const auto frozen = node_by_key(runtime, *runtime.pointer.hover_target);
    if (frozen && text_hit) {
      for (auto at = runtime.tree.nodes[*hit].parent; at; at = runtime.tree.nodes[*at].parent)
        if (*at == *frozen) return hit;
    }
    return frozen;
  }
  if (text_hit) return hit;
  return press_target_at(runtime, x, y);
}

}  // namespace

bool handle_pointer_input(WindowRuntimeCore& runtime, const PointerInput& window_event) {
  using Kind = PointerInput::Kind;
  PointerInput zoomed;
  if (runtime.window.content_zoom != 1.0f) {
    zoomed = window_event;
    const auto at = content_point(runtime, window_event.x, window_event.y);
    zoomed.x = at[0];
    zoomed.y = at[1];
  }
  const PointerInput& event = runtime.window.content_zoom != 1.0f ? zoomed : window_event;
  runtime.pointer.event_time = event.time;
  switch (event.kind) {
    case Kind::moved:
      handle_pointer_move(runtime, event.x, event.y);
      break;
    case Kind::left:
      pointer_left(runtime);
      break;
    case Kind::press:
      route_button_press(runtime, event.button, event.x, event.y);
      break;
    case Kind::release:
      route_button_release(runtime, event.button, event.x, event.y);
      break;
    case Kind::files_hovered:
      file_drag_moved(runtime, {event.x, event.y}, event.items);
      break;
    case Kind::files_dropped:
      file_dropped(runtime, std::array<float, 2>{event.x, event.y}, event.items);
      break;
    case Kind::files_cancelled:
      file_drag_left(runtime);
      break;
  }
  runtime.pointer.event_time.reset();
  return !runtime.pending_input.empty() || runtime.frame.needs_frame;
}

CursorChoice update_pointer_cursor(const WindowRuntimeCore& runtime, bool window_focused) {
  const auto& at = runtime.pointer.pointer_position;
  if (!at || (*at)[0] < 0 || (*at)[1] < 0 || (*at)[0] >= runtime.window.viewport_size[0] ||
      (*at)[1] >= runtime.window.viewport_size[1]) {
    return {CursorKind::Default, at.has_value(), {}};
  }
  const auto target = cursor_target(runtime, (*at)[0], (*at)[1]);
  CursorValue cursor =
      target ? cursor_of(runtime, *target, (*at)[0], (*at)[1]) : CursorKind::Default;
  CursorKind kind = cursor.kind().value_or(CursorKind::Default);
  if (kind == CursorKind::Hidden && !window_focused) kind = CursorKind::Default;
  if (kind != CursorKind::Image) return {kind, true, {}};
  return {kind, true, std::move(cursor)};
}

}  // namespace oskel
