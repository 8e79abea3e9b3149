#pragma once
// Ending the program: the quit action, the fallback that ends the process
// if a quit hangs, and the exit hook that empties the vault trash and
// flushes the usage events however the process ends.

#include <chrono>
#include <functional>

#include "kiv-account/analytics.h"
#include "kiv-app/app_state.h"
#include "kiv-ui/app_model.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// Saves what is pending and ends the event loop, once a file window on
// screen has saved too; the process ends at the latest 15 s later whatever
// hangs meanwhile.
void quit_app(AppState& state, oskel::WindowRequests& requests);

// The process-wide quit hook: how code without the main window's handle
// asks the application to quit. The first hook stored stays; a later one is
// dropped (false).
bool set_quit_hook(std::function<void()> hook);
// Runs the stored hook; false, and the request dropped, before there is one.
bool request_quit();

// Starts "kiv-quit-fallback", which ends the process with status 0 after
// `wait` through quick_exit: the exit hook still runs (registered for
// quick_exit too), while destructors that other threads may be using at
// that moment do not.
void start_quit_fallback(std::chrono::milliseconds wait);

// Sets the process-wide exit context once and registers the exit hook for
// exit and quick_exit; false (and nothing registered) when it was set.
bool install_exit_hook(ui::SharedAppModel model, account::AnalyticsClient analytics);

// Empties the vault trash when the model's lock is free (never waits for
// it) and flushes the usage events, waiting at most 2 s. Does nothing
// before the context is set, and runs at most once.
void exit_hook();

}  // namespace kiv::app
