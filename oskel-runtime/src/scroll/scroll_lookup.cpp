/*
 * Resolves keys to live nodes and to the viewports around them, and writes offsets into the
 * viewports' scroll state. The key searches walk the nodes in tree order, pass over taken and
 * exiting ones and return the first match. An offset written here can start a short settle count,
 * which count_down_scroll_settles runs down.
 */
#include "oskel-runtime/scroll_lookup.h"

#include <cmath>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"

namespace oskel {

bool is_ancestor_or_self(const NodeList& nodes, uint32_t ancestor, uint32_t index) {
  for (std::optional<uint32_t> at = index; at; at = nodes[*at].parent) {
    if (*at == ancestor) return true;
  }
  return false;
}

// Matches a node's own key or a key path that leads to it. A node without a key is never found
// here, even by its whole path, which node_named_by does accept.
std::optional<uint32_t> find_live_node_by_key(const WindowRuntimeCore& runtime,
                                              std::string_view key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node.key) continue;
    if (*node.key != key && !key_path_matches(key, node.path, node.key)) continue;
    // An exiting match is passed over and the search goes on, so a new element with the same key
    // is found while the old one is still leaving.
    if (!is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

namespace {

// The text that holds a link of that key, when no element has it.
std::optional<uint32_t> node_holding_link(const WindowRuntimeCore& runtime, std::string_view key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node.text) continue;
    for (const TextSpan& link : node.text->links)
      if (link.key == key && !is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

// The first live node the key names, by its own key, as a key path, or by
// its whole path (which also names an element without a key).
std::optional<uint32_t> node_named_by(const WindowRuntimeCore& runtime, std::string_view key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken) continue;
    if (node.path != key &&
        (!node.key || (*node.key != key && !key_path_matches(key, node.path, node.key))))
      continue;
    if (!is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

}  // namespace

// Returns the viewport, not the node that matched. Elements are tried before links in text, so an
// element wins where both have the key.
std::optional<uint32_t> find_node_matching_key(const WindowRuntimeCore& runtime,
                                               std::string_view key, ScrollAxisNeed axis) {
  std::optional<uint32_t> found = node_named_by(runtime, key);
  if (!found) found = node_holding_link(runtime, key);
  if (!found) return std::nullopt;
  // The climb starts at the match itself, so a key that names a fitting viewport returns that
  // viewport and not an outer one.
  for (std::optional<uint32_t> at = found; at; at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    const bool fits = axis == ScrollAxisNeed::vertical ? is_vertical_viewport(node)
                      : axis == ScrollAxisNeed::horizontal
                          ? is_horizontal_viewport(node)
                          : is_vertical_viewport(node) || is_horizontal_viewport(node);
    if (fits) return at;
  }
  return std::nullopt;
}

// A node top of 900, a viewport top of 100 and a margin of 20 give 780. The result is kept from
// going below 0 but not limited to the scroll range. A key that names only a link gives nothing,
// as the first search looks at keyed nodes alone.
std::optional<std::pair<uint32_t, float>> scroll_offset_for_key(const WindowRuntimeCore& runtime,
                                                                std::string_view key,
                                                                float margin) {
  const std::optional<uint32_t> node = find_live_node_by_key(runtime, key);
  if (!node) return std::nullopt;
  const std::optional<uint32_t> viewport =
      find_node_matching_key(runtime, key, ScrollAxisNeed::vertical);
  if (!viewport) return std::nullopt;
  const float offset = runtime.tree.nodes[*node].window_rect[1] -
                       runtime.tree.nodes[*viewport].window_rect[1] - margin;
  return std::pair{*viewport, std::max(offset, 0.0f)};
}

void apply_scroll_offsets(WindowRuntimeCore& runtime, std::span<const ScrollOffsetUpdate> updates) {
  auto& viewports = runtime.scroll.viewports;
  if (updates.empty() || viewports.empty()) return;
  // A limit that is NaN leaves the value as it is, since there is no range to hold it to.
  const auto clamp = [](double value, double max) {
    if (std::isnan(max)) return value;
    return std::min(std::max(value, 0.0), max);
  };
  for (const ScrollOffsetUpdate& update : updates) {
    bool pinnable = false;
    for (const RetainedNode& node : runtime.tree.nodes) {
      if (node.node_id == update.node) {
        pinnable = node.rare_or_empty().scroll_mode == ScrollMode::pinned;
        break;
      }
    }
    const auto found = viewports.find(update.node);
    if (found == viewports.end()) continue;
    ViewportScroll& s = found->second;
    s.touched = true;
    double& offset = update.vertical ? s.y : s.x;
    const double max = update.vertical ? s.y_max : s.x_max;
    const double old = offset;
    offset = clamp(update.offset, max);
    // A vertical update decides the pin anew. If a viewport moved off its end stayed pinned, the
    // next motion step would put it back there.
    if (update.vertical) s.pinned_to_end = pinnable && at_end(offset, max);
    // Counts calls of count_down_scroll_settles: the first finds 2, returns true and leaves 1, the
    // second returns false and leaves 0. Moves of 0.001 or less start no count.
    if (std::fabs(offset - old) > 0.001) s.settle_countdown = 2;
  }
}

bool count_down_scroll_settles(WindowRuntimeCore& runtime) {
  bool counting = false;
  for (auto& [id, s] : runtime.scroll.viewports) {
    // Tested before the decrement, so the call that takes the last count from 1 to 0 no longer
    // reports counting.
    if (s.settle_countdown > 1) counting = true;
    if (s.settle_countdown > 0) --s.settle_countdown;
  }
  return counting;
}

}  // namespace oskel
