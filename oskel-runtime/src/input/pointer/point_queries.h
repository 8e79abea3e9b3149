#pragma once
// Which element lies under a point, for handlers that ask (`point_queries`
// of their request record): answered once per query at the frame's input
// step, from the tree as last painted, topmost first.

#include <optional>

#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The node under the query's point: inside the scope's subtree when the
// query names one, an interactive node unless the query takes any; none
// when the scope names nothing or no node is hit.
std::optional<uint32_t> point_query_node(const WindowRuntimeCore& runtime, const PointQuery& query);

// Takes the record's queries and answers each (a withdrawn one is skipped)
// with a fresh request record, merged into `requests` after the answer;
// queries an answer asks wait in the window's record for the next frame. An
// answered query marks the window dirty.
void answer_point_queries(WindowRuntimeCore& runtime, WindowRequests& requests);

}  // namespace oskel
