/*
 * Compares what each listening viewport last reported with where it is now and reports only a
 * difference. Edge changes become input records, while offset listeners are called directly with
 * x, y and their limits. Both functions keep the last reported values in the viewport's
 * ViewportScroll entry, so a viewport without an entry stays silent.
 */
#include "scroll/scroll_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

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
    // One point of slack counts as the end: with y_max 500, a y of 499 is at the end and 498.5 is
    // not.
    const bool at_end = state.y >= state.y_max - 1;
    if (state.reported_at_end != at_end) {
      state.reported_at_end = at_end;
      push_input_record(runtime.pending_input, input::ScrollEndState{node.path, at_end});
      queued = true;
    }
    // A threshold that is not a number leaves the node's height alone.
    const double remaining = state.y_max - state.y;
    const float height = node.rect[3];
    const float threshold = node.props->scroll_away_threshold;
    // The larger of height and threshold wins: at height 400, a threshold of 600 reports away
    // above 600 points remaining, a threshold of 100 above 400.
    double limit = std::isnan(height) ? 0.0 : double{height};
    if (!std::isnan(threshold)) limit = std::max(limit, double{threshold});
    const bool away = remaining > limit;
    if (state.reported_away != away) {
      state.reported_away = away;
      push_input_record(runtime.pending_input, input::ScrollAwayState{node.path, away});
      queued = true;
    }
  }
  return queued;
}

bool run_scroll_callbacks(WindowRuntimeCore& runtime) {
  if (runtime.scroll.viewports.empty()) return false;
  // Calls are gathered first and made after the loop, so no listener runs while the nodes are
  // being walked.
  std::vector<std::pair<QuietReadBackHandler, std::array<float, 4>>> due;
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (!node.props || !node.props->on_scroll) continue;
    const auto it = runtime.scroll.viewports.find(node.node_id);
    if (it == runtime.scroll.viewports.end()) continue;
    ViewportScroll& state = it->second;
    // The reported y includes the compensation, so a listener also hears a change that leaves the
    // offset itself at rest.
    const std::array<float, 4> report{
        static_cast<float>(state.x), static_cast<float>(state.y) + state.compensation(),
        static_cast<float>(state.x_max), static_cast<float>(state.y_max)};
    if (state.reported_scroll == report) continue;
    state.reported_scroll = report;
    due.emplace_back(node.props->on_scroll, report);
  }
  if (due.empty()) return false;
  const StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, nullptr};
  for (auto& [callback, report] : due) callback(access, report);
  return true;
}

}  // namespace oskel
