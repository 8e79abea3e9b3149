#pragma once
// Before the walk: how present each node is. A node's entrance or exit
// (or the loop that fades it) times those of its ancestors says how far it
// has come; one on its way between gone and present is in flight, and its
// icons keep their resting size meanwhile.

#include <vector>

#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Fills the presence and in-flight fields of `states` (one per node, at
// their defaults) in paint order. Runs only when some node has a presence
// of its own, and says whether it ran.
bool presence_pre_pass(const WindowRuntimeCore& runtime, std::vector<NodePaintState>& states);

}  // namespace oskel
