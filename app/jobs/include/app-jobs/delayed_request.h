#pragma once
// A window request handed back to the UI thread after a short pause (the
// main window applies its geometry changes a frame later, or 40 ms later
// when motion is not "snappy"), on a short-lived thread of its own.

#include <chrono>
#include <functional>

namespace kiv::app {

// Sleeps `delay` (the whole of it, signals or not) on a detached thread,
// then calls `post`; a zero delay posts without sleeping.
void start_delayed_request(std::chrono::nanoseconds delay, std::function<void()> post);

}  // namespace kiv::app
