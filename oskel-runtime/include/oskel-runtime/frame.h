#pragma once
// One window's frames. `frame_tick` turns elapsed time into frames (under the
// virtual clock: one per due wake time, at least 0.016667 s apart, input held
// for the last); `run_frame` is one frame up to rendering: clocks, the tick
// callback, input dispatch and the commit decision, then the paint phase,
// which leaves runtime.paint.list for the renderer.
//
//   runtime.frame.view = [](Cx&) { return Element().key("root").fill(); };
//   bool more = frame_tick(runtime, 0, 1.0 / 120);
//   renderer.render_layers(pages, runtime.paint.list.instances, w, h);

#include <functional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Advances the window by catch_up + step seconds in one or more frames;
// returns the last frame's wants-frames answer.
bool frame_tick(WindowRuntimeCore& runtime, double catch_up, double step);

// One frame; dt is the wall time added under the virtual clock.
bool run_frame(WindowRuntimeCore& runtime, double dt, double catch_up, double step);

// Steps motion by `elapsed` wall seconds, builds the paint list and works out
// the wake reasons; true when the window needs another frame.
bool paint_phase(WindowRuntimeCore& runtime, double elapsed);

// The stall absorber: keeps how far the motion clock fell behind the wall
// clock; returns the drift (the value before a reset above 1/30 s).
double absorb_frame_stall(WindowRuntimeCore& runtime);

// The hook through which the frame hands each queued input record to the
// input code; returns whether the record changed the application state.
using InputDispatch = std::function<bool(WindowRuntimeCore&, const InputRecord&, WindowRequests&)>;
void set_input_dispatch(WindowRuntimeCore& runtime, InputDispatch dispatch);

}  // namespace oskel
