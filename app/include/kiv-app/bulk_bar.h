#pragma once
// The composer's bar while notes are marked: done or reopen, archive or
// restore, merge, delete, copy (as a list, or as a prompt from its menu)
// and clearing the marks, each acting on every marked note.

#include "kiv-app/app_state.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace kiv::app {

oskel::Element bulk_action_bar(const AppState& state, const ui::Palette& palette);

// The bar's buttons; done and archive are the toolbar's own handlers.
void on_merge_pressed(AppState& state, oskel::WindowRequests& requests);
void on_bulk_delete_pressed(AppState& state, oskel::WindowRequests& requests);
void on_bulk_copy_pressed(AppState& state, oskel::WindowRequests& requests);
void on_bulk_more_pressed(AppState& state, oskel::WindowRequests& requests);
void on_bulk_clear_pressed(AppState& state, oskel::WindowRequests& requests);

// The copy menu's choice: "list" or "prompt"; other ids do nothing.
void on_bulk_copy_chosen(AppState& state, std::string_view id, oskel::WindowRequests& requests);

}  // namespace kiv::app
