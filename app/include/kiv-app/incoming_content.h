#pragma once
// Content handed to the running program from outside reaches the main
// window through the process-wide content router.

#include <memory>

#include "kiv-app/app_state.h"
#include "kiv-shell/incoming_content.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// UI thread: a text becomes a new note; files become one too (a note file
// handed to list is opened instead).
void on_incoming_content(AppState& state, shell::IncomingContent content,
                         oskel::WindowRequests& requests);

// Any thread: carries one content to the main window's UI thread.
void post_router_message(const std::shared_ptr<oskel::WindowAppHandle>& app,
                         shell::IncomingContent content);

// Makes the main window the router's receiver: each content is posted to
// the UI thread, the ones that waited first.
void route_incoming_content(const std::shared_ptr<oskel::WindowAppHandle>& app);

}  // namespace kiv::app
