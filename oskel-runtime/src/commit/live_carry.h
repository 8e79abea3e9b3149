#pragma once
// A node that stays takes over what its live bindings had applied; the
// properties a binding it no longer has held go back to rest.

#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// Runs after the swap, on the installed list, with the list it replaced.
// A binding of the same kind and signal as one of the previous record
// keeps what that one last applied (nothing under `reset`, so the values
// apply afresh); a kept colour binding keeps the colour it painted. An
// offset or scale binding the node no longer has leaves the offset at the
// element's own and the scale at 1 at once.
void carry_live_bindings(WindowRuntimeCore& runtime, const NodeList& previous, bool reset);

}  // namespace oskel
