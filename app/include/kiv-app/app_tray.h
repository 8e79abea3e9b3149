#pragma once
// The application's tray icon: kept in step with the state by refresh_tray,
// its menu choices carried out on the UI thread by on_tray_message.

#include <memory>
#include <string>
#include <string_view>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// Builds the tray's menu and texts from the state and creates the icon (the
// first time, and after a failed creation) or refreshes it. Its choices
// travel through the menu route registry under the tray's own prefix to the
// UI thread. Nothing without services.
void refresh_tray(AppState& state);

// The tray's menu thread: carries a chosen item's id to the main window's UI
// thread, where on_tray_message runs it.
void post_tray_item(const std::shared_ptr<oskel::WindowAppHandle>& app, std::string id);

// UI thread: a choice of the tray's menu ("<generation>.<position>") or
// "activate" for a click on the icon; then the tray is refreshed.
void on_tray_message(AppState& state, std::string_view text, oskel::WindowRequests& requests);

}  // namespace kiv::app
