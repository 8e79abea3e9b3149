/*
 * Keeps a ScrollState for the scrolling nodes of the live tree, keyed by node id, and hands on a
 * one-time request to glide to the end. register_scroll_states raises pending_adjust and
 * take_pending_adjust clears it as it reads it.
 */
#include "scroll/scroll_states.h"

#include <algorithm>

#include "oskel-runtime/scroll_motion.h"

namespace oskel {

void register_scroll_states(WindowRuntimeCore& runtime, const WindowRequests& requests,
                            const std::vector<uint8_t>& masked) {
  const NodeList& nodes = runtime.tree.nodes;
  // Nodes past the live count are not registered, and the list's size bounds the loop as well.
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count, nodes.size());
  const std::array<float, 2> size = runtime.window.viewport_size;
  for (uint32_t i = 0; i < live; ++i) {
    const RetainedNode& node = nodes[i];
    const ScrollMode mode = node.rare_or_empty().scroll_mode;
    if (mode == ScrollMode::none) continue;
    const auto [at, made] = runtime.scroll.scroll_states.try_emplace(node.node_id);
    ScrollState& state = at->second;
    // Set on creation only; afterwards just a reset of a pinned node writes it here.
    if (made) state.mode = mode;
    const auto found = runtime.scroll.viewports.find(node.node_id);
    // Null while the node has no scroll entry; the ranges are then left alone.
    ViewportScroll* scroll = found == runtime.scroll.viewports.end() ? nullptr : &found->second;
    // Its offsets went back to the start when the secret was masked again.
    if (i < masked.size() && masked[i]) state.window_size = size;
    if (mode == ScrollMode::pinned && requests.reset) {
      state.mode = ScrollMode::pinned;
      if (scroll) {
        scroll->pinned_to_end = true;
        scroll->settle_countdown = 0;
      }
    }
    // Compared as floats: a size that is not a number never matches.
    const bool resized = !(state.window_size[0] == size[0] && state.window_size[1] == size[1]);
    if (requests.instant || requests.reset || resized) {
      if (scroll && is_vertical_viewport(node)) {
        scroll->y_max = std::max(0.0, vertical_scroll_range(runtime, i));
      }
      if (scroll && is_horizontal_viewport(node)) {
        scroll->x_max = std::max(0.0, horizontal_scroll_extent(runtime, i));
      }
      state.window_size = size;
    }
    // An instant request raises no glide.
    if (mode == ScrollMode::pinned && requests.scroll_flag && !requests.instant) {
      state.pending_adjust = true;
    }
  }
}

bool take_pending_adjust(WindowRuntimeCore& runtime, NodeId viewport) {
  const auto found = runtime.scroll.scroll_states.find(viewport);
  if (found == runtime.scroll.scroll_states.end() || !found->second.pending_adjust) return false;
  // Cleared before the mode is tested, so a request on a state that is no longer pinned is used up
  // and not kept for later.
  found->second.pending_adjust = false;
  return found->second.mode == ScrollMode::pinned;
}

}  // namespace oskel
