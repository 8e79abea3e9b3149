/*
 * Finds the live node for each requested key and the nearest vertical viewport around it, then
 * stores the gap between their painted tops. Node indexes double as paint rect indexes, so nothing
 * is recorded unless both lists are the same length.
 */
#include "scroll/sticky_layout.h"

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"

namespace oskel {
namespace {

// The first node the key names that is not leaving.
std::optional<uint32_t> keyed_node(const WindowRuntimeCore& runtime, std::string_view key) {
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    // A key may be a full path or a key path; a leaving match is passed over so that a later live
    // one can answer.
    if (node.taken || (node.path != key && !key_path_matches(key, node.path, node.key))) continue;
    if (!is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

std::optional<uint32_t> vertical_viewport_above(const NodeList& nodes, uint32_t index) {
  // The walk starts at the parent, so a named viewport is held within the one around it.
  for (auto at = nodes[index].parent; at && *at < nodes.size(); at = nodes[*at].parent) {
    if (is_vertical_viewport(nodes[*at])) return at;
  }
  return std::nullopt;
}

}  // namespace

void sticky_layout(WindowRuntimeCore& runtime, const WindowRequests& requests) {
  if (requests.sticky_keys.empty()) return;
  const NodeList& nodes = runtime.tree.nodes;
  const PaintFrame& paint = runtime.paint;
  // Where an element showed is known only from a paint of this node list.
  if (paint.rects.size() != nodes.size()) return;
  StickyEntries& sticky = runtime.scroll.sticky;
  for (const std::string& key : requests.sticky_keys) {
    const auto node = keyed_node(runtime, key);
    if (!node) continue;
    const auto viewport = vertical_viewport_above(nodes, *node);
    if (!viewport) continue;
    const std::string& path = nodes[*node].path;
    // Removing the former entry first lets a repeated key replace its hold rather than add a
    // second one.
    sticky.keep_if([&](const StickyEntry& e) { return e.node != path; });
    // An element painted at y 340 in a viewport painted at y 100 is held at 240.
    sticky.add(StickyEntry{path, nodes[*viewport].path, std::nullopt, path,
                           paint.rects[*node].y - paint.rects[*viewport].y});
  }
}

}  // namespace oskel
