#pragma once
// Whether a node is moving: a running track of what places, scales or turns
// it, of its icon turn, shadow colours or shadow geometry, or a loop that is
// live at its time group's clock (under reduced motion loops do not count).

#include "oskel-motion/store.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

bool node_motion_active(const MotionStore& store, const WindowRuntimeCore& runtime, NodeId node);

}  // namespace oskel
