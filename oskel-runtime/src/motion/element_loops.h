#pragma once
// Elements' repeating motions: one loop track per node whose element asks
// for a loop, kept from commit to commit and sampled by the paint.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// After a commit: starts tracks for nodes that newly ask for a loop, updates
// those whose loop changed (an equal loop keeps running) and drops the
// tracks of nodes that no longer ask. A reset, or motion switched off,
// holds sequences at their end.
void sync_element_loops(WindowRuntimeCore& runtime, bool reset);

// The factor a node's pulse, keyframes or sequence put on its opacity at the
// frame's time (a sequence's value times its key's weight); 1 for a node
// without one.
float loop_opacity_factor(const WindowRuntimeCore& runtime, NodeId node);

// The angle (radians) a spinning loop has turned a node's icon by at the
// frame's time; 0 for a node without one.
float loop_spin_angle(const WindowRuntimeCore& runtime, NodeId node);

// Drifting loops move their nodes: each one's offset is set to the drift's
// fractions of the node's size at the frame's time.
void apply_loop_offsets(WindowRuntimeCore& runtime);

// Whether a loop the last paint showed is running, so the window keeps
// drawing frames.
bool element_loops_running(const WindowRuntimeCore& runtime);

}  // namespace oskel
