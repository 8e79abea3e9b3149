#pragma once
// Posting work to one window kind's state from any thread. Every window kind
// hands its handle out the same way, so the closure that finds the window's
// own frames type, runs the action and reports whether it changed anything
// is written once here instead of once per window.

#include <type_traits>
#include <utility>

#include "oskel-app/window_frames.h"
#include "oskel-app/window_spec.h"

namespace oskel {

// The window's frames as `Frames`, or null when the window is another kind.
template <class Frames>
Frames* frames_as(WindowFrames& frames) {
  return dynamic_cast<Frames*>(&frames);
}

// Posts `action` to run on the UI thread against the window's `Frames`.
// `action` takes `(Frames&, WindowRequests&)`, `(State&, WindowRequests&)` or
// `(State&)`, with `State` what `Frames::state()` returns. It is dropped when the handle's
// window is of another kind. The window draws again afterwards unless the
// action returns false.
template <class Frames, class F>
void post_to_window(WindowAppHandle& app, F action) {
  app.post([action = std::move(action)](WindowFrames& frames, WindowRequests& requests) mutable {
    Frames* typed = frames_as<Frames>(frames);
    if (!typed) return false;
    auto run = [&]() -> decltype(auto) {
      if constexpr (std::is_invocable_v<F&, Frames&, WindowRequests&>) {
        return action(*typed, requests);
      } else if constexpr (std::is_invocable_v<F&, decltype(typed->state())>) {
        return action(typed->state());
      } else {
        return action(typed->state(), requests);
      }
    };
    if constexpr (std::is_same_v<decltype(run()), bool>) {
      return run();
    } else {
      run();
      return true;
    }
  });
}

}  // namespace oskel
