#pragma once
// The menu of a section header in the note list: capture into the section,
// rename it, select, copy, finish, archive or merge its notes, or remove
// the section keeping its notes.

#include <array>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// The section's notes in the view the list shows, taken when the menu opens.
struct SectionMenuSnapshot {
  std::string name;
  std::vector<core::NoteRecord> notes;
  bool all_done = false;
  bool all_archived = false;
};

SectionMenuSnapshot section_menu_snapshot(const AppState& state, const std::string& name);
oskel::PopupMenu section_menu(const SectionMenuSnapshot& snapshot, i18n::UiLanguage language);
void handle_section_menu(AppState& state, const SectionMenuSnapshot& snapshot, std::string_view id,
                         oskel::WindowRequests& requests);
// Opens the menu at the press position (window points).
void show_section_menu(AppState& state, const std::string& name, std::array<float, 2> at,
                       oskel::WindowRequests& requests);

}  // namespace kiv::app
