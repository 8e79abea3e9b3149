#pragma once
// Reaching the main window's state from any thread: a closure posted to the
// main application's handle runs between frames on the UI thread.

#include <memory>
#include <type_traits>
#include <utility>

#include "kiv-app/app_state.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::app {

// Posts `action(AppState&, oskel::WindowRequests&)` to run on the main
// window's state; dropped when the handle's window is not the main window.
// The window draws again afterwards unless the action returns false.
template <class F>
void post_to_main(const std::shared_ptr<oskel::WindowAppHandle>& app, F action) {
  if (!app) return;
  app->post([action = std::move(action)](oskel::WindowFrames& frames,
                                         oskel::WindowRequests& requests) mutable {
    auto* main = dynamic_cast<oskel::RuntimeFrames<AppState>*>(&frames);
    if (!main) return false;
    // An action that answers whether it changed anything spares the window
    // a frame when it did not.
    if constexpr (std::is_same_v<std::invoke_result_t<F&, AppState&, oskel::WindowRequests&>,
                                 bool>) {
      return action(main->state(), requests);
    } else {
      action(main->state(), requests);
      return true;
    }
  });
}

}  // namespace kiv::app
