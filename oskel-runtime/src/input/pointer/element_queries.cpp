/*
 * Answers queued questions about which element is under a point. query_elements takes the whole
 * queue out of the record, then has element_query_node scan for each query from the front of the
 * paint order to the back, and passes the path and key of the hit to the callback. A callback gets
 * the same record and may queue more queries; these are handed on after the loop.
 */
#include "input/pointer/element_queries.h"

#include <iterator>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_test.h"
#include "oskel/state_access.h"

namespace oskel {

namespace {

std::optional<uint32_t> target_node(const NodeList& nodes, std::string_view target) {
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (key_path_matches(target, nodes[i].path, nodes[i].key)) return i;
  return std::nullopt;
}

// Starts at the node itself, so a target counts as part of its own subtree.
bool within(const NodeList& nodes, uint32_t index, uint32_t ancestor) {
  for (std::optional<uint32_t> at = index; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

// Paint states of another node list (a commit since the last paint) say
// nothing about this one.
bool painted_last(const WindowRuntimeCore& runtime, uint32_t index) {
  const PaintFrame& paint = runtime.paint;
  // Both bounds are tested here because the caller reads paint.states[e] without a check of its
  // own.
  return paint.painted_generation == runtime.tree.tree_generation && index < paint.painted.size() &&
         paint.painted[index] && index < paint.states.size();
}

}  // namespace

std::optional<uint32_t> element_query_node(const WindowRuntimeCore& runtime,
                                           const ElementQuery& query) {
  const NodeList& nodes = runtime.tree.nodes;
  std::optional<uint32_t> target;
  if (query.target) {
    target = target_node(nodes, *query.target);
    if (!target) return std::nullopt;
  }
  const auto count = static_cast<uint32_t>(nodes.size());
  const std::vector<uint32_t>& order = runtime.tree.paint_order;
  const auto n = order.empty() ? count : static_cast<uint32_t>(order.size());
  // Backwards, since what is painted last lies on top. Without a paint order the list order stands
  // in: three nodes are tried as 2, 1, 0.
  for (uint32_t p = n; p-- > 0;) {
    const uint32_t e = order.empty() ? p : order[p];
    if (e >= count || !painted_last(runtime, e)) continue;
    if (target && !within(nodes, e, *target)) continue;
    // The negated comparison makes a NaN opacity count as hidden too.
    if (!query.include_hidden && !(runtime.paint.states[e].seen_opacity > 0)) continue;
    if (is_in_exiting_subtree(runtime, e)) continue;
    if (hit_test_node(runtime, e, query.x, query.y)) return e;
  }
  return std::nullopt;
}

void query_elements(WindowRuntimeCore& runtime, WindowRequests& requests) {
  if (requests.element_queries.empty()) return;
  std::vector<ElementQuery> queries = std::exchange(requests.element_queries, {});
  for (ElementQuery& query : queries) {
    std::optional<ElementHit> hit;
    if (const auto found = element_query_node(runtime, query)) {
      const RetainedNode& node = runtime.tree.nodes[*found];
      hit = ElementHit{node.path, node.key};
    }
    if (!query.callback || !*query.callback) continue;
    // The slot is emptied before the call, so a query that shares it finds nothing left to run.
    auto callback = std::move(**query.callback);
    query.callback->reset();
    HandlerContext context{&requests, {}};
    const StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &context};
    callback(access, context, hit, requests);
    runtime.frame.needs_frame = true;
    // What the answer changed in the state shows at the next commit.
    runtime.tree.dirty = 1;
  }
  // A query asked from an answer waits for a later frame, so that answers
  // cannot keep one frame busy.
  std::vector<ElementQuery>& later = runtime.requests.element_queries;
  // With the window's own record the new queries are already in place; going on would insert the
  // vector into itself and then clear it.
  if (&later == &requests.element_queries) return;
  later.insert(later.end(), std::make_move_iterator(requests.element_queries.begin()),
               std::make_move_iterator(requests.element_queries.end()));
  requests.element_queries.clear();
}

}  // namespace oskel
