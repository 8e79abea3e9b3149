#pragma once
// The main window's geometry changes are not applied in the frame that
// decides them: a short-lived thread waits (0, or 40 ms unless motion is
// "snappy") and hands the size back to the UI thread, where it becomes a
// window request of the next frame.

#include <chrono>
#include <memory>

#include "oskel-app/window_spec.h"

namespace kiv::app {

struct DelayedWindowJob {
  std::chrono::nanoseconds delay{0};
  std::shared_ptr<oskel::WindowAppHandle> app;
  float width = 0;
  float height = 0;
  bool snappy = false;  // the size is applied without animation
};

// The thread's body: sleeps the whole delay (a signal does not shorten
// it), posts the size to the main window and wakes its loop.
void delayed_window_request(DelayedWindowJob job);

// Starts the thread; a system that cannot start it ends the program.
void start_delayed_window_request(DelayedWindowJob job);

}  // namespace kiv::app
