// Page Up/Down, Home and End scroll what the user is looking at: the
// viewport around the focused element, else the topmost one under the
// pointer, else the first one in the window.

#include <string>

#include "key_steps.h"
#include "oskel-runtime/frame_scrolling.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/scroll_motion.h"

namespace oskel {
namespace {

// Enough pages to reach either end of any viewport; the scroll clamps.
constexpr int kToTheEnd = 1 << 20;

bool contains(const std::array<float, 4>& rect, const std::array<float, 2>& point) {
  return point[0] >= rect[0] && point[0] < rect[2] && point[1] >= rect[1] && point[1] < rect[3];
}

std::optional<uint32_t> page_viewport(const WindowRuntimeCore& runtime) {
  const uint32_t live = std::min<uint32_t>(runtime.live_node_count, runtime.nodes.size());
  if (const auto focused = focused_focusable(runtime)) {
    for (std::optional<uint32_t> at = focused; at; at = runtime.nodes[*at].parent) {
      if (is_vertical_viewport(runtime.nodes[*at])) return at;
    }
  }
  if (runtime.pointer_position) {
    for (uint32_t i = live; i-- > 0;) {
      const RetainedNode& node = runtime.nodes[i];
      if (is_vertical_viewport(node) && contains(node.window_rect, *runtime.pointer_position))
        return i;
    }
  }
  for (uint32_t i = 0; i < live; ++i) {
    if (is_vertical_viewport(runtime.nodes[i])) return i;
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
  scroll_viewport_by_pages(runtime, *viewport, count);
  if (runtime.hub.trace.active()) trace_input_line(runtime.hub.trace, std::string("page ") + name);
  return true;
}

}  // namespace oskel
