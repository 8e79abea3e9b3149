#pragma once
// The motion trace of an on-screen window (--native --trace): the same
// lines a headless run writes, timed on the wall clock since the trace
// began. Without presentation times every line is written at once.

#include "oskel-app/window_hooks.h"

namespace oskel {

// Opens the trace for the event loop's windows.
FrameTraceMaker window_trace_maker();

}  // namespace oskel
