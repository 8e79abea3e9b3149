#pragma once
// What the main window does when the desktop tells it something: focus
// moving in or out, and a note link handed to the program.

#include <string_view>

#include "kiv-app/app_state.h"

namespace kiv::app {

// Leaving the window saves a pending note edit (nothing typed is lost when
// the user goes elsewhere); coming back refreshes the permission and
// conflict banners.
void main_focus_changed(AppState& state, bool focused);

// A URL the desktop hands the program: a note link opens its note.
void main_open_url(AppState& state, std::string_view url);

}  // namespace kiv::app
