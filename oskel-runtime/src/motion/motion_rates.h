#pragma once
// Motion rates: a node's motion runs on the clock of its time group, whose
// rate is the node's own rate times its parent's, so slowing a container
// slows everything in it. Rates reach the motion store only while some node
// asks for one other than 1, so ordinary windows pay nothing.

#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether a commit hands rates over: a node of `nodes` has a rate other than
// exactly 1, or one had at the end of the last commit.
bool motion_rates_wanted(const WindowRuntimeCore& runtime, const NodeList& nodes);

// For every node of `nodes` from `rates.size()` on, in list order: appends
// its effective rate to `rates` and puts the node into that rate's time group
// (with `only_known`, only nodes the scene holds). The store pauses a
// negative rate and runs a non-finite one at 1. A node whose clock changes
// carries its queued word reveals and its loop over to the new clock.
void rebase_node_times(WindowRuntimeCore& runtime, const NodeList& nodes, std::vector<float>& rates,
                       bool only_known);

// The time a node's motion stands at: its time group's clock while rates are
// in use, the frame's clock otherwise.
double node_motion_clock(const WindowRuntimeCore& runtime, NodeId node);

// Remembers for the next commit whether any rate of `rates` is not 1.
void note_rates_in_use(WindowRuntimeCore& runtime, const std::vector<float>& rates);

}  // namespace oskel
