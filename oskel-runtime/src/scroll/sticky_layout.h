#pragma once
// Elements a view asks to keep where they show while the next commit
// changes what lies above them: before the commit each named element gets
// a keyed sticky entry at the distance below its viewport's top where the
// last paint drew it, which the row pass and the paint's correction then
// hold it to.

#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Lays out the sticky entries the frame's `sticky_keys` name (element paths
// or key paths). A key that names no shown element inside a vertical
// viewport is dropped; an element held already is held from where it
// shows now.
void sticky_layout(WindowRuntimeCore& runtime, const WindowRequests& requests);

}  // namespace oskel
