#pragma once
// The menu of a note card: copying, revealing, sending, selection changes,
// done, pin, reminders, merging, moving, archiving, deleting and editing,
// for the pressed note alone or for the selection it belongs to.

#include <array>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/agent_targets.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// Multi mode: the pressed note is one of two or more marked notes. In
// single mode the pressed note is opened first.
oskel::PopupMenu selection_menu(AppState& state, const std::string& id,
                                const std::vector<core::AgentTarget>& agents);
void on_selection_menu_choice(AppState& state, const std::string& id, std::string_view choice,
                              oskel::WindowRequests& requests);
void show_selection_menu(AppState& state, const std::string& id, std::array<float, 2> at,
                         oskel::WindowRequests& requests);

}  // namespace kiv::app
