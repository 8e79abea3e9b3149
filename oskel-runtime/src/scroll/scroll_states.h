#pragma once
// The commit's registration of every scroll viewport it lays out: its
// ScrollState is made on first sight and brought up to date each commit.

#include <cstdint>
#include <vector>

#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Over the live nodes of the list just swapped in. `masked` marks the nodes
// around a secret masked again (indexed like the live nodes, may be empty).
void register_scroll_states(WindowRuntimeCore& runtime, const WindowRequests& requests,
                            const std::vector<uint8_t>& masked);

// Takes the viewport's pending glide to its end, if the commit asked for one.
bool take_pending_adjust(WindowRuntimeCore& runtime, NodeId viewport);

}  // namespace oskel
