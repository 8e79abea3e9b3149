#pragma once
// The motion trace of an on-screen window (--native --trace): the same
// lines a headless run writes, timed on the wall clock since the trace
// began. Where the window's surface reports its presents (the driver's
// present ids and present wait), each line waits for its frame's
// presentation time; without them every line is written at once. The end
// of the trace sums up the window's pacing on standard error.

#include <functional>
#include <memory>
#include <string>

#include "oskel-app/window_hooks.h"
#include "oskel-tooling/trace_present.h"

namespace oskel {

struct SurfaceReport;

// Opens the trace for the event loop's windows.
FrameTraceMaker window_trace_maker();

// "R redraws (U unpaced), P presents, F failed acquires, S skipped; pacing:
// vsync" from the window's counters, for the end of its trace.
std::string pacing_summary_text(const SurfaceReport& report);

}  // namespace oskel
