#pragma once
// The detail pane's pop-up menus: reminders for the open note and the
// coding-agent apps to send it to.

#include <string>
#include <string_view>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-core/rfc3339.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// "In an Hour", "This Evening" (while the evening is still ahead),
// "Tomorrow Morning", "In a Week" as "remind:<choice>"; then, for a note
// with a reminder, a separator and "remind:clear".
oskel::PopupMenu reminder_menu(const core::NoteRecord& note, core::Instant now,
                               i18n::UiLanguage language);
// Sets ("hour", "evening", "tomorrow", "week") or clears ("clear") the open
// note's reminder, undoably and without a toast.
void set_reminder(AppState& state, std::string_view choice, oskel::WindowRequests& requests);
// A menu choice: "remind:" and a choice; other ids do nothing.
void handle_remind_menu_item(AppState& state, std::string_view id, oskel::WindowRequests& requests);

void open_reminder_menu(AppState& state, oskel::WindowRequests& requests);
// Detects the installed agents anew and lists them at "send-ai-more";
// "toast.sendNone" when there are none.
void open_send_menu(AppState& state, oskel::WindowRequests& requests);

// The bulk bar's copy menu at "bulk-more": "As list", "As prompt".
void open_bulk_copy_menu(AppState& state, oskel::WindowRequests& requests);

}  // namespace kiv::app
