/*
 * Finds the topmost node under a point and hands its path and key to the callbacks that asked.
 * Queries are taken out of the request record, answered one by one against the current tree, and
 * whatever each answer requests is merged back into the caller's record. New queries go to the
 * window's own record instead.
 */
#include "input/pointer/point_queries.h"

#include <iterator>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/hit_test.h"
#include "oskel/state_access.h"

namespace oskel {

std::optional<uint32_t> point_query_node(const WindowRuntimeCore& runtime,
                                         const PointQuery& query) {
  const NodeList& nodes = runtime.tree.nodes;
  std::optional<std::string_view> scope;
  if (query.scope) {
    for (const RetainedNode& node : nodes) {
      // The first live match in list order becomes the scope, even if several nodes match.
      if (node.taken || !key_path_matches(*query.scope, node.path, node.key)) continue;
      scope = node.path;
      break;
    }
    if (!scope) return std::nullopt;
  }
  const auto count = static_cast<uint32_t>(nodes.size());
  // Without a paint order, list order stands in for it; either way the walk runs backwards, so the
  // node painted last is tested first.
  const bool list_order = runtime.tree.paint_order.empty();
  const uint32_t n = list_order ? count : static_cast<uint32_t>(runtime.tree.paint_order.size());
  for (uint32_t k = n; k-- > 0;) {
    const uint32_t i = list_order ? k : runtime.tree.paint_order[k];
    // The bounds check guards against a paint order that names indices beyond the node list.
    if (i >= count || nodes[i].taken || is_in_exiting_subtree(runtime, i)) continue;
    if (scope && !path_is_inside(nodes[i].path, *scope)) continue;
    if (!query.include_untested && !node_is_interactive(nodes[i])) continue;
    if (hit_test_node(runtime, i, query.x, query.y)) return i;
  }
  return std::nullopt;
}

void answer_point_queries(WindowRuntimeCore& runtime, WindowRequests& requests) {
  if (requests.point_queries.empty()) return;
  std::vector<PointQuery> queries = std::move(requests.point_queries);
  // A moved-from vector has unspecified contents, so it is emptied explicitly before answers add
  // requests.
  requests.point_queries.clear();
  for (PointQuery& query : queries) {
    if (!query.answer || !*query.answer) continue;
    auto answer = std::move(**query.answer);
    // The callback is moved out and its slot emptied before the call, so it can't be run a second
    // time.
    query.answer->reset();
    WindowRequests asked = window_requests_new(runtime);
    HandlerContext context;
    context.requests = &asked;
    if (const auto found = point_query_node(runtime, query)) {
      answer(context, runtime.tree.nodes[*found].path, runtime.tree.nodes[*found].key);
    } else {
      answer(context, std::nullopt, std::nullopt);
    }
    runtime.tree.dirty = 1;
    // A query asked from an answer waits for the next frame, so that
    // answers cannot keep one frame busy.
    std::vector<PointQuery>& later = runtime.requests.point_queries;
    later.insert(later.end(), std::make_move_iterator(asked.point_queries.begin()),
                 std::make_move_iterator(asked.point_queries.end()));
    // Without this, a window with nothing else to do might not run the frame that answers the new
    // queries.
    if (!asked.point_queries.empty()) runtime.frame.needs_frame = true;
    // Emptied before the merge so that the moved-from entries don't reach the caller's record as
    // well.
    asked.point_queries.clear();
    merge_window_requests(requests, std::move(asked));
  }
}

}  // namespace oskel
