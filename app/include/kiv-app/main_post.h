#pragma once
// Reaching the main window's state from any thread: a closure posted to the
// main application's handle runs between frames on the UI thread.

#include <memory>
#include <utility>

#include "kiv-app/app_state.h"
#include "kiv-app/started_listing.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::app {

// Posts `action(AppState&, oskel::WindowRequests&)` to run on the main
// window's state; dropped when the handle's window is not the main window.
// The window draws again afterwards unless the action returns false. An
// action that runs before the first frame still finds the notes listed.
template <class F>
void post_to_main(const std::shared_ptr<oskel::WindowAppHandle>& app, F action) {
  if (app) oskel::post_to_window<oskel::RuntimeFrames<AppState>>(*app, std::move(action));
}

}  // namespace kiv::app
