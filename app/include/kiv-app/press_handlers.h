#pragma once
// Press handlers several views of the main window share.

#include <string>
#include <string_view>

#include "kiv-app/app_state.h"
#include "oskel/element.h"

namespace kiv::app {

// A plain action on the application state.
using AppAction = void (*)(AppState& state);

// Takes the press and does nothing: a press on a floating layer stops there.
oskel::EventHandler swallow_press();
// Opens the URL or path with the desktop's opener; paths only inside the
// vault, since links in notes are outside input. A failure is dropped.
void open_link(const AppState& state, std::string_view target);
// A press that runs open_link.
oskel::EventHandler open_link_press(std::string target);
oskel::EventHandler action_press_handler(AppAction action);

// Puts `action_press_handler(action)` in the element's press slot; a
// "group" becomes a "button".
oskel::Element on_press_action(oskel::Element element, AppAction action);

}  // namespace kiv::app
