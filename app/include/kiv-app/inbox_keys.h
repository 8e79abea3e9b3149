#pragma once
// The main window's own keys: the in-app shortcuts (the palette, the list's
// actions, Escape's order of things to undo), the palette's commands, and
// focus that an action asks for before its element exists.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-keys/chord_text.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/key_input.h"
#include "oskel/state_access.h"

namespace kiv::app {

// Runs the in-app shortcut the key is bound to. `focused_key` is the key of
// the element holding keyboard focus. False leaves the key to the window.
bool handle_inbox_key(AppState& state, const oskel::KeyInput& key,
                      const std::optional<std::string>& focused_key,
                      oskel::WindowRequests& requests);

// The main window's key handler: `handle_inbox_key` for keys no focused
// element took.
bool main_window_key(const oskel::StateAccess& access, const oskel::KeyInput& key);

// The in-app bindings as the window's key-binding table, one binding per
// action in table order. Each is pressed by its action's chords as
// `settings` holds them at that key, and declines while a text field of
// `runtime` has focus: there the field edits first, and the window's key
// handler hears what it leaves.
std::vector<oskel::KeyBinding> main_window_key_bindings(const core::Settings& settings,
                                                        const oskel::WindowRuntimeCore& runtime);

// A text field's key handler over the application state, with the
// window's requests of the key.
using AppKeyAction = bool (*)(AppState&, const oskel::KeyInput&, oskel::WindowRequests&);
oskel::KeyHandler app_key_handler(AppKeyAction action);

// Closes the palette, then runs the entry with this id; unknown ids do
// nothing more.
void run_palette_command(AppState& state, std::string_view id, oskel::WindowRequests& requests);

// Gives keyboard focus to the element `focus_request` names once the
// element is built; true when focus moved.
bool apply_focus_request(oskel::WindowRuntimeCore& runtime, AppState& state);

}  // namespace kiv::app
