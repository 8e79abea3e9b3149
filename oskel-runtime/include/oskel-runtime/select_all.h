#pragma once
// Select-all outside text fields: every selectable text of one selection
// root, the root of the current selection, else the remembered scope, else
// the one root all of the window's selectable texts share.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// True when a selection was stored.
bool select_all(WindowRuntimeCore& runtime);

}  // namespace oskel
