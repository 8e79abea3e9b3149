#pragma once
// Players and recorders follow the frames of the UI thread's windows. A run
// of the event loop, and every window runtime as it is built, starts the
// thread's media clock from 0 (recordings go on where they were). Under the
// virtual clock a window's frames move the media to their wall time; the
// window host moves it to the time since the run started.

#include "oskel-app/window_frames.h"

namespace oskel {

struct WindowRuntimeCore;

// Media clock 0 on the calling thread, recorders rebased, and the host's
// media time counted from `now`.
void restart_media_clock(Instant now = std::chrono::steady_clock::now());

// The frame driver's media step at `seconds` of media time: players, then
// recorders (meters, and recordings whose end has come are written).
void step_media(double seconds);
// The same for a window host's frame at `now`.
void step_media_at(Instant now);

// Restarts the media clock and lets the runtime's virtual-clock frames step
// the media.
void attach_window_media(WindowRuntimeCore& runtime);

}  // namespace oskel
