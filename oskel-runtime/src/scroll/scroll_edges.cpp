#include "scroll/scroll_edges.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

bool queue_scroll_edge_records(WindowRuntimeCore& runtime) {
  bool queued = false;
  if (runtime.scroll.viewports.empty()) return queued;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.props || (!node.props->on_scroll_end && !node.props->on_scroll_away)) continue;
    const auto it = runtime.scroll.viewports.find(node.node_id);
    if (it == runtime.scroll.viewports.end()) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    ViewportScroll& state = it->second;
    const bool at_end = state.y >= state.y_max - 1;
    if (state.reported_at_end != at_end) {
      state.reported_at_end = at_end;
      push_input_record(runtime.pending_input, input::ScrollEndState{node.path, at_end});
      queued = true;
    }
    // A threshold that is not a number leaves the node's height alone.
    const double remaining = state.y_max - state.y;
    const float height = node.rect[3];
    const double limit = std::isnan(height) ? 0.0 : double{height};
    const bool away = remaining > limit;
    if (state.reported_away != away) {
      state.reported_away = away;
      push_input_record(runtime.pending_input, input::ScrollAwayState{node.path, away});
      queued = true;
    }
  }
  return queued;
}

}  // namespace oskel
