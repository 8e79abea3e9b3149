#pragma once
// Which element lies under a point, for handlers that ask (`element_queries`
// of their request record): answered once per query, against the node list
// of the last commit and the paint state of the last paint, topmost first.

#include <optional>

#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The topmost visible node under the query's point, within the subtree of
// the first node its target names when it has one; none when the target
// names nothing or nothing is hit.
std::optional<uint32_t> element_query_node(const WindowRuntimeCore& runtime,
                                           const ElementQuery& query);

// Takes the record's queries and hands each answer to its callback (one
// already taken is skipped); queries a callback queues wait in the window's
// pending record for a later frame.
void query_elements(WindowRuntimeCore& runtime, WindowRequests& requests);

}  // namespace oskel
