#pragma once
// The motion trace of an on-screen window (--native --trace): the same
// lines a headless run writes, timed on the wall clock since the trace
// began. Without presentation times every line is written at once; the end
// of the trace sums up the window's pacing on standard error.

#include <functional>
#include <memory>
#include <string>

#include "oskel-app/window_hooks.h"
#include "oskel-tooling/trace_present.h"

namespace oskel {

struct SurfaceReport;

// The source of a window's presentation times; none (or a maker that gives
// none) leaves the trace without present times. A window's frames get
// present ids 1, 2, 3... in the order they are drawn.
using PresentSourceMaker = std::function<std::unique_ptr<PresentSource>()>;

// Opens the trace for the event loop's windows.
FrameTraceMaker window_trace_maker(PresentSourceMaker presents = {});

// "R redraws (U unpaced), P presents, F failed acquires, S skipped; pacing:
// vsync" from the window's counters, for the end of its trace.
std::string pacing_summary_text(const SurfaceReport& report);

}  // namespace oskel
