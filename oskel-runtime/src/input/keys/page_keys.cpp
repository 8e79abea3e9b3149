// Page Up/Down, Home and End scroll what the user is looking at: the
// nearest viewport around the focused element that has somewhere to go,
// else around the topmost one under the pointer, else the first such one in
// the window.

#include <string>

#include "input/keys/key_steps.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/frame_scrolling.h"

namespace oskel {
namespace {

// Enough pages to reach either end of any viewport; the scroll clamps.
constexpr int kToTheEnd = 1 << 20;

// A viewport the page keys can move: one with somewhere to go, not leaving,
// not disabled, inside the focus trap.
bool can_scroll_by_keys(const WindowRuntimeCore& runtime, uint32_t index) {
  if (!is_vertical_viewport(runtime.tree.nodes[index]) || is_in_exiting_subtree(runtime, index) ||
      runtime.tree.nodes[index].inert)
    return false;
  if (runtime.focus.modal_scope_start &&
      (index >= runtime.focus.modal_scope_mask.size() || !runtime.focus.modal_scope_mask[index]))
    return false;
  if (runtime.tooling.stage_key_in_flight && !in_playground_stage(runtime, index)) return false;
  return vertical_scroll_range(runtime, index) > 0.5;
}

std::optional<uint32_t> first_scrollable_up(const WindowRuntimeCore& runtime,
                                            std::optional<uint32_t> from) {
  for (std::optional<uint32_t> at = from; at; at = runtime.tree.nodes[*at].parent)
    if (can_scroll_by_keys(runtime, *at)) return at;
  return std::nullopt;
}

std::optional<uint32_t> page_viewport(const WindowRuntimeCore& runtime) {
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count, runtime.tree.nodes.size());
  if (runtime.focus.focused_path) {
    // The focused element, or the nearest of its ancestors that is still
    // there when it has gone.
    std::string_view path = *runtime.focus.focused_path;
    std::optional<uint32_t> node;
    while (!(node = node_by_key(runtime, path))) {
      const size_t slash = path.rfind('/');
      if (slash == std::string_view::npos) break;
      path = path.substr(0, slash);
    }
    if (const auto found = first_scrollable_up(runtime, node)) return found;
  }
  if (const auto& at = runtime.pointer.pointer_position) {
    // The viewport the wheel would scroll there.
    if (const auto found =
            first_scrollable_up(runtime, scroll_candidate_at(runtime, (*at)[0], (*at)[1], false)))
      return found;
  }
  for (uint32_t i = 0; i < live; ++i) {
    if (can_scroll_by_keys(runtime, i)) return i;
  }
  return std::nullopt;
}

}  // namespace

bool page_key_scroll(WindowRuntimeCore& runtime, const KeyInput& key) {
  const KeyModifiers& m = key.modifiers;
  if (m.cmd || m.alt || m.ctrl) return false;
  int count = 0;
  const char* name = "";
  switch (key.value.kind) {
    case KeyKind::page_up:
      count = -1, name = "PageUp";
      break;
    case KeyKind::page_down:
      count = 1, name = "PageDown";
      break;
    case KeyKind::home:
      count = -kToTheEnd, name = "Home";
      break;
    case KeyKind::end:
      count = kToTheEnd, name = "End";
      break;
    default:
      return false;
  }
  const auto viewport = page_viewport(runtime);
  if (!viewport) return false;
  if (runtime.moves.scene_busy) runtime.pointer.input_motion = true;
  runtime.pointer.hover_frozen = false;
  scroll_viewport_by_pages(runtime, *viewport, count);
  trace_input_format(runtime.hub.trace, "page {}", name);
  return true;
}

}  // namespace oskel
