#include "kiv-app/main_window_hooks.h"

#include "kiv-app/grants.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"

namespace kiv::app {

void main_focus_changed(AppState& state, bool focused) {
  if (focused) {
    refresh_grants(state);
    return;
  }
  save_edited_note(state);
}

void main_open_url(AppState& state, std::string_view url) {
  open_note_link(state, url);
}

}  // namespace kiv::app
