/*
 * Builds popup menus for the selected note and for bulk copying, and carries out the reminder
 * choices itself. Each open function fills a menu with string ids and gives it to queue_menu,
 * which adds a request to the window's list. The chosen id comes back later through a callback,
 * together with the state as it is by then. Send and copy ids are passed straight on, while a
 * reminder id loses its prefix and ends in set_reminder, which writes the note and leaves an undo.
 */
#include "kiv-app/note_toolbar_menus.h"

#include "kiv-app/bulk_bar.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/reminders.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/translate.h"
#include "kiv-shell/agent_detection.h"

namespace kiv::app {

namespace {

constexpr std::string_view kRemindPrefix = "remind:";

oskel::PopupMenuItem item(std::string id, std::string title) {
  return {oskel::PopupMenuItem::Item{std::move(id), std::move(title), std::nullopt, true, false}};
}

// The menu's choice runs against the window's own state.
template <class F>
void queue_menu(oskel::PopupMenu menu, std::string anchor, oskel::WindowRequests& requests,
                F chosen) {
  oskel::PopupMenuRequest request;
  request.menu = std::move(menu);
  request.anchor = std::move(anchor);
  request.callback = oskel::completion<AppState>(
      [chosen = std::move(chosen)](AppState& s, std::optional<std::string> id,
                                   oskel::WindowRequests& r) {
        // Without an id there was no choice, so nothing runs.
        if (id) chosen(s, *id, r);
      });
  requests.popup_menus.push_back(
      std::make_shared<std::optional<oskel::PopupMenuRequest>>(std::move(request)));
}

}  // namespace

// Offers only the choices for which reminder_time gives a time at `now`; the others are left out
// rather than shown disabled. The clear item appears only while the note has a due time.
oskel::PopupMenu reminder_menu(const core::NoteRecord& note, core::Instant now,
                               i18n::UiLanguage language) {
  oskel::PopupMenu menu;
  // The first pair is spelled out to give the list its element type; the bare braces after it
  // convert to that type.
  for (const auto& [choice, key] : {std::pair{"hour", "remind.hour"},
                                    {"evening", "remind.evening"},
                                    {"tomorrow", "remind.tomorrow"},
                                    {"week", "remind.week"}})
    if (core::reminder_time(choice, now))
      menu.items.push_back(
          item(std::string(kRemindPrefix) + choice, i18n::i18n_translate(language, key)));
  if (!note.note.due.empty()) {
    menu.items.push_back({oskel::PopupMenuItem::Separator{}});
    menu.items.push_back(item("remind:clear", i18n::i18n_translate(language, "remind.clear")));
  }
  return menu;
}

// The choice "clear" skips the time lookup and leaves `due` empty, which is how a note without a
// reminder is stored.
void set_reminder(AppState& state, std::string_view choice, oskel::WindowRequests&) {
  std::string due;
  if (choice != "clear") {
    const std::optional<core::Instant> when =
        core::reminder_time(choice, core::Instant(std::chrono::system_clock::now()));
    // The time is worked out afresh at the moment of choosing, so a choice that has stopped being
    // possible since the menu was built changes nothing.
    if (!when) return;
    due = core::utc_timestamp_text(*when);
  }
  // Pending edits are saved before the record is looked up, so the copies below start from the
  // record as it stands after that save.
  save_edited_note(state);
  const core::NoteRecord* note = selected_note(state);
  if (!note) return;
  // Kept unchanged for the undo, since `changed` is moved into the write.
  const core::NoteRecord previous = *note;
  core::NoteRecord changed = *note;
  changed.note.due = due;
  changed.note.reminded.clear();
  changed.note.updated = core::now_timestamp();
  write_notes_in_background(state, {std::move(changed)});
  // Replaced directly, as pinning does: a delete's notes stay in the vault's
  // trash until it is next emptied.
  state.undo = std::make_shared<Undo>(
      Undo{i18n::i18n_translate(state.language, "toast.edited"), {previous}, {}, {}});
}

void handle_remind_menu_item(AppState& state, std::string_view id,
                             oskel::WindowRequests& requests) {
  // For "remind:hour" the 7 characters of the prefix are dropped and "hour" is passed on. A bare
  // "remind:" names no choice and is ignored.
  if (id.size() <= kRemindPrefix.size() || !id.starts_with(kRemindPrefix)) return;
  set_reminder(state, id.substr(kRemindPrefix.size()), requests);
}

void open_reminder_menu(AppState& state, oskel::WindowRequests& requests) {
  const core::NoteRecord* note = selected_note(state);
  if (!note) return;
  // The callback does not hold on to this note: set_reminder looks up the selection again when the
  // choice arrives.
  queue_menu(reminder_menu(*note, core::Instant(std::chrono::system_clock::now()), state.language),
             "remind", requests, [](AppState& s, const std::string& id, oskel::WindowRequests& r) {
               handle_remind_menu_item(s, id, r);
             });
}

void open_send_menu(AppState& state, oskel::WindowRequests& requests) {
  // Agents are looked for only when the state has services; without them the list is empty and the
  // user gets the toast instead of an empty menu.
  const std::vector<core::AgentTarget> agents =
      state.services ? shell::detect_agent_targets() : std::vector<core::AgentTarget>{};
  if (agents.empty()) {
    show_toast_key(state, "toast.sendNone", requests);
    return;
  }
  oskel::PopupMenu menu;
  for (const core::AgentTarget& agent : agents)
    menu.items.push_back(item(std::string(agent.id), std::string(agent.name)));
  queue_menu(std::move(menu), "send-ai-more", requests,
             [](AppState& s, const std::string& id, oskel::WindowRequests& r) {
               send_to_agent(s, id, r);
             });
}

void open_bulk_copy_menu(AppState& state, oskel::WindowRequests& requests) {
  oskel::PopupMenu menu;
  menu.items.push_back(item("list", i18n::i18n_translate(state.language, "drov.asList")));
  menu.items.push_back(item("prompt", i18n::i18n_translate(state.language, "drov.asPrompt")));
  queue_menu(std::move(menu), "bulk-more", requests,
             [](AppState& s, const std::string& id, oskel::WindowRequests& r) {
               on_bulk_copy_chosen(s, id, r);
             });
}

}  // namespace kiv::app
