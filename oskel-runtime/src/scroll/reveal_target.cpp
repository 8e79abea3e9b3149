/*
 * Resolves a key to a laid-out rectangle and finds the viewport that has to scroll to show it.
 * Lookup goes from live nodes to keyed spans to marks, and the ancestor walk then starts from the
 * node found, which for a span or mark is the node that holds it.
 */
#include "scroll/reveal_target.h"

#include <algorithm>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/text_marks.h"
#include "scroll/span_targets.h"

namespace oskel {

std::optional<uint32_t> reveal_target_node(const WindowRuntimeCore& runtime, std::string_view key,
                                           const std::optional<std::string>& scope,
                                           TargetMatch match) {
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (node.taken) continue;
    const bool by_path = match == TargetMatch::key_or_path && node.path == key;
    if (!by_path && !key_path_matches(key, node.path, node.key)) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    // The scope is tested on the parent's path, so a node's own segment cannot satisfy it; a node
    // without a parent passes any scope.
    if (scope && node.parent && !key_path_has_segment(nodes[*node.parent].path, *scope)) continue;
    return i;
  }
  return std::nullopt;
}

// The first kind that matches wins, so a node hides a span or mark with the same key. Span and
// mark heights are floored at zero.
std::optional<RevealTarget> find_reveal_target(const WindowRuntimeCore& runtime,
                                               std::string_view key,
                                               const std::optional<std::string>& scope,
                                               TargetMatch match) {
  if (const auto node = reveal_target_node(runtime, key, scope, match)) {
    const auto& rect = runtime.tree.nodes[*node].window_rect;
    return RevealTarget{*node, rect[1], rect[3] - rect[1], false, rect[0], rect[2] - rect[0]};
  }
  if (const auto span = find_keyed_span(runtime, key)) {
    return RevealTarget{span->node, span->top,  std::max(0.0f, span->height),
                        true,       span->left, span->width};
  }
  if (const auto mark = find_mark_rect(runtime, key, scope, std::nullopt)) {
    const MarkRect& r = mark->second;
    return RevealTarget{mark->first, r[1], std::max(0.0f, r[3] - r[1]),
                        true,        r[0], std::max(0.0f, r[2] - r[0])};
  }
  return std::nullopt;
}

// The walk starts at the parent, so a target that is itself a viewport gets the one around it.
std::optional<uint32_t> enclosing_viewport(const WindowRuntimeCore& runtime, uint32_t index,
                                           bool horizontal) {
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    if (horizontal ? is_horizontal_viewport(node) : is_vertical_viewport(node)) return at;
  }
  return std::nullopt;
}

// A NaN margin is passed on as it is; held_goal reads it as half the spare height.
float scroll_margin_of(const RetainedNode& viewport) {
  return viewport.appearance.extras ? viewport.appearance.extras->scroll_margin : 0.0f;
}

}  // namespace oskel
