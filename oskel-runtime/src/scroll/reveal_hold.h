#pragma once
// A reveal in flight keeps its target in place: after the paint build, each
// viewport that a reveal is still moving is aimed again at where the target
// is laid out now, so that rows realised late or heights that changed while
// the viewport springs do not leave the target short of its place.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Re-aims every viewport named by a reveal record; a spring gets the new
// goal, a viewport at rest jumps to it. True when an offset was set, so
// the paint list must be built again.
bool hold_reveal_targets(WindowRuntimeCore& runtime);

}  // namespace oskel
