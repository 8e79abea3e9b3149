/*
 * Builds the context menu for a pressed note, or for several marked notes, and runs the chosen
 * entry. show_selection_menu finds the agent targets, has selection_menu build the entries and
 * queues a popup request whose callback passes the chosen id to on_selection_menu_choice. Unlike
 * the section menu, the callback keeps just the pressed note's id, so the selection is read again
 * from the state when the choice arrives. Ids with a prefix, such as "send:" and "section:", carry
 * their argument after the colon.
 */
#include "kiv-app/selection_menu.h"

#include <algorithm>
#include <cctype>

#include "app-jobs/summary_job.h"
#include "kiv-app/background_notes.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_copy.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_toolbar_menus.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-app/toasts.h"
#include "kiv-core/note_filter.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/key_bindings.h"
#include "kiv-shell/agent_detection.h"
#include "kiv-shell/desktop_open.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::app {

namespace {

oskel::PopupMenuItem item(std::string id, std::string title,
                          std::optional<oskel::KeyChord> key = std::nullopt) {
  return {
      oskel::PopupMenuItem::Item{std::move(id), std::move(title), std::nullopt, true, false, key}};
}

// The action's in-app chord as the menu shows it beside an entry; none when
// the action is unbound or its chord does not read as one.
std::optional<oskel::KeyChord> action_key(const AppState& state, keys::KeyBindingAction action) {
  const auto found =
      state.settings.shortcuts.find(std::string(keys::key_binding_info(action).name));
  if (found == state.settings.shortcuts.end() || found->second.empty()) return std::nullopt;
  std::string chord = found->second;
  // Taking the character as unsigned matters because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold for non-ASCII bytes.
  std::ranges::transform(chord, chord.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Rewrites the platform-neutral modifier, so "CmdOrCtrl+Shift+C", already lowered, becomes
  // "cmd+shift+c". The search resumes at the replaced spot, and as "cmd" does not contain the
  // search text, the loop ends.
  for (std::size_t at = chord.find("cmdorctrl"); at != std::string::npos;
       at = chord.find("cmdorctrl", at))
    chord.replace(at, 9, "cmd");
  auto parsed = oskel::parse_key_name(chord);
  if (!parsed) return std::nullopt;
  return *parsed;
}

oskel::PopupMenuItem submenu(std::string title, std::vector<oskel::PopupMenuItem> items) {
  auto menu = std::make_shared<oskel::PopupMenu>();
  menu->items = std::move(items);
  return {oskel::PopupMenuItem::Submenu{std::move(title), std::move(menu)}};
}

bool marked(const AppState& state, const std::string& id) {
  return std::ranges::find(state.marked_ids, id) != state.marked_ids.end();
}

}  // namespace

// Building the menu also changes the state: in single mode the pressed note becomes the selected
// one. An id that is not listed gives an empty menu and changes nothing.
oskel::PopupMenu selection_menu(AppState& state, const std::string& id,
                                const std::vector<core::AgentTarget>& agents) {
  oskel::PopupMenu menu;
  const core::NoteRecord* found = listed_note(state, id);
  if (!found) return menu;
  // Copied, so that the labels below do not rely on the pointer after select_note has changed the
  // state.
  const core::NoteRecord note = *found;
  // Multi mode needs the pressed note to be among at least two marked ones. With A and B marked,
  // pressing A opens the menu for the selection, while pressing C opens it for C alone.
  const bool multi = marked(state, id) && state.marked_ids.size() >= 2;
  if (!multi) select_note(state, id);
  auto text = [&](std::string_view key) { return i18n::i18n_translate(state.language, key); };
  const oskel::PopupMenuItem separator{oskel::PopupMenuItem::Separator{}};
  // Read after select_note, so it reflects the selection as the menu leaves it. The labels use it
  // in multi mode only; single mode looks at the copied note.
  const std::vector<core::NoteRecord> selected = selected_note_records(state);

  std::string copy_label = text("action.copy");
  if (multi)
    copy_label = text("action.copySelectedList");
  else if (!note.note.images.empty() && unicode::trim(note.body, unicode::is_white_space).empty())
    copy_label = text(note.note.images.size() == 1 ? "action.copyImage" : "action.copyImages");
  using A = keys::KeyBindingAction;
  menu.items.push_back(item(multi ? "copy-list" : "copy", copy_label, action_key(state, A::copy)));
  menu.items.push_back(
      submenu(text("action.copyAs"),
              {item("copy-ref", text("drov.atRef")), item("copy-path", text("drov.copyPath")),
               item("copy-prompt", text(multi ? "drov.selectedPrompt" : "drov.asPrompt"))}));
  if (!multi) menu.items.push_back(item("reveal", text("settings.showInFinder")));
  // Left out while a summary job exists or when the body yields nothing to summarize.
  if (!multi && !state.summary_job && summary_source(note.body))
    menu.items.push_back(item("summarize", text("drov.summarize")));
  // Without targets the submenu is dropped rather than shown empty.
  if (!agents.empty()) {
    std::vector<oskel::PopupMenuItem> targets;
    for (const core::AgentTarget& agent : agents)
      targets.push_back(item("send:" + std::string(agent.id), std::string(agent.name)));
    menu.items.push_back(submenu(text("drov.sendTo"), std::move(targets)));
  }
  menu.items.push_back(item("mark",
                            text(marked(state, id) ? "drov.removeSelection" : "drov.addSelection"),
                            action_key(state, A::toggle_mark)));
  // Needs a selected note other than the pressed one, so that the range has two different ends.
  if (state.selected_id && *state.selected_id != id)
    menu.items.push_back(item("select-to", text("drov.selectTo")));
  // A mixed selection is offered "done"; "reopen" appears only when every selected note is done.
  const bool all_done = std::ranges::all_of(selected, [](auto& r) { return r.note.done; });
  menu.items.push_back(item("done",
                            text(multi ? (all_done ? "drov.reopenSelected" : "drov.doneSelected")
                                       : (note.note.done ? "drov.markNotDone" : "drov.markDone")),
                            action_key(state, A::done)));
  menu.items.push_back(
      item("pin", text(note.note.pin ? "action.unpin" : "action.pin"), action_key(state, A::pin)));
  // Reminders are offered for a single note that is neither done nor archived. The current time is
  // passed in when the menu is built, and only the items of the returned menu are kept, under a
  // submenu of this one.
  if (!multi && !note.note.done && !note.note.archived)
    menu.items.push_back(
        submenu(text("remind.menu"),
                reminder_menu(note, core::Instant(std::chrono::system_clock::now()), state.language)
                    .items));
  if (multi) menu.items.push_back(item("merge", text("drov.mergeSelected")));
  menu.items.push_back(separator);
  // The inbox is the section with an empty name, so its id is the bare prefix "section:".
  std::vector<oskel::PopupMenuItem> sections{item("section:", text("inbox.name"))};
  for (const std::string& name : core::section_names(state.notes))
    sections.push_back(item("section:" + name, name));
  menu.items.push_back(submenu(text(multi ? "drov.moveSelected" : "drov.move"), sections));
  // One unarchived note is enough for the archive label; "restore" needs the whole selection to be
  // archived.
  const bool any_open = std::ranges::any_of(selected, [](auto& r) { return !r.note.archived; });
  menu.items.push_back(
      item("archive",
           text(multi ? (any_open ? "drov.archiveSelected" : "drov.restoreSelected")
                      : (note.note.archived ? "drov.moveToInbox" : "action.archive")),
           action_key(state, A::archive)));
  menu.items.push_back(item("delete", text(multi ? "action.deleteSelected" : "action.delete"),
                            action_key(state, A::delete_note)));
  if (!multi) {
    menu.items.push_back(separator);
    menu.items.push_back(item("edit", text("action.edit"), action_key(state, A::edit)));
  }
  return menu;
}

void on_selection_menu_choice(AppState& state, const std::string& id, std::string_view choice,
                              oskel::WindowRequests& requests) {
  // Every action below may change notes: the memo's pending text goes first.
  save_edited_note(state);
  if (choice == "copy") {
    // The single-mode menu opened the pressed note; its copy is of that note
    // even while other notes stay selected.
    copy_selected_note(state, "text", requests);
  } else if (choice == "copy-list") {
    copy_as_list(state, selected_note_records(state), requests);
  } else if (choice == "copy-prompt") {
    // Serves both modes: the item keeps this id in the "copy as" submenu, and only its label
    // differs.
    copy_as_prompt(state, selected_note_records(state), requests);
  } else if (choice == "copy-ref" || choice == "copy-path") {
    copy_selected_note(state, choice == "copy-ref" ? "at" : "path", requests);
  } else if (choice == "reveal") {
    // The note is looked up again because it may have left the list while the menu was open; in
    // that case nothing happens. The result of the reveal call is deliberately discarded.
    if (const core::NoteRecord* note = listed_note(state, id))
      (void)shell::reveal_in_file_manager(state.vault.root / note->file_name);
  } else if (choice == "summarize") {
    summarize_note(state, id, requests);
  } else if (choice.starts_with("send:")) {
    // Skips the 5 characters of "send:" and passes on the agent id that the menu appended.
    send_to_agent(state, choice.substr(5), requests);
  } else if (choice == "mark" || choice == "select-to") {
    // Exactly one of the two flags is true here, so a single call covers both toggling a mark and
    // selecting up to the note.
    select_with_modifiers(state, id, choice == "mark", choice == "select-to");
  } else if (choice == "done") {
    toggle_selected_flag(state, NoteFlag::done, requests);
  } else if (choice == "pin") {
    toggle_selected_flag(state, NoteFlag::pin, requests);
  } else if (choice.starts_with("remind:")) {
    handle_remind_menu_item(state, choice, requests);
  } else if (choice == "merge") {
    merge_records(state, selected_note_records(state), std::nullopt, requests);
  } else if (choice.starts_with("section:")) {
    // Skips the 8 characters of "section:". "section:Work" gives "Work", a name with a colon of
    // its own stays whole, and the bare prefix gives the empty name, which is the inbox.
    move_notes_to_section(state, selected_note_records(state), std::string(choice.substr(8)),
                          "toast.filed", requests);
  } else if (choice == "archive") {
    toggle_selected_flag(state, NoteFlag::archived, requests);
  } else if (choice == "delete") {
    delete_selected_notes(state, requests);
  } else if (choice == "edit") {
    // The id is not used here: the entry exists only in single mode, where building the menu
    // already selected the pressed note.
    state.note_editor.focused = true;
    state.focus_request = "memo";
  }
}

void show_selection_menu(AppState& state, const std::string& id, std::array<float, 2> at,
                         oskel::WindowRequests& requests) {
  // Detection is skipped when the state has no services; the list is then empty and the menu has
  // no "send to" entry.
  const std::vector<core::AgentTarget> agents =
      state.services ? shell::detect_agent_targets() : std::vector<core::AgentTarget>{};
  oskel::PopupMenu menu = selection_menu(state, id, agents);
  // An empty menu means the note is no longer listed, so no popup is requested.
  if (menu.items.empty()) return;
  oskel::PopupMenuRequest request;
  request.menu = std::move(menu);
  request.anchor = at;
  // The id is captured by value because the callback may run after this function has returned; a
  // menu closed without a choice does nothing.
  request.callback = oskel::completion<AppState>(
      [id](AppState& s, std::optional<std::string> choice, oskel::WindowRequests& r) {
        if (choice) on_selection_menu_choice(s, id, *choice, r);
      });
  requests.popup_menus.push_back(
      std::make_shared<std::optional<oskel::PopupMenuRequest>>(std::move(request)));
}

}  // namespace kiv::app
