#pragma once
// Pictures whose box takes one side from the picture's own proportions: a
// picture that a producer filled or replaced since the last commit changes
// them, and its box is laid out again.

#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The nodes, in tree order, whose picture's width over height (0 for an
// empty picture) now differs from the ratio their box was laid out with;
// each node keeps the ratio it was just seen with.
std::vector<NodeId> take_image_ratio_changes(WindowRuntimeCore& runtime);

}  // namespace oskel
