/*
 * Builds the popup menu of a section and carries out the chosen entry. show_section_menu takes a
 * snapshot of the section, builds the menu from it and hands the same snapshot to the completion
 * callback, so label and action agree even if notes change while the menu is open. Dissolving is
 * the exception: it looks the section's notes up afresh in the state. The item ids are the
 * contract between section_menu and handle_section_menu and must match in both.
 */
#include "kiv-app/section_menu.h"

#include <algorithm>

#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-i18n/translate.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/edit_model.h"

namespace kiv::app {

namespace {

oskel::PopupMenuItem item(std::string id, std::string title) {
  return {oskel::PopupMenuItem::Item{std::move(id), std::move(title), std::nullopt, true, false}};
}

std::vector<std::string> ids_of(const std::vector<core::NoteRecord>& notes) {
  std::vector<std::string> ids;
  for (const core::NoteRecord& note : notes) ids.push_back(note.note.id);
  return ids;
}

// Empties a section by moving its notes to the section named by the empty string. Unlike the
// snapshot, this ignores the archive flag, so archived and unarchived notes leave together
// whichever view is showing.
void dissolve_section(AppState& state, const std::string& name, oskel::WindowRequests& requests) {
  std::vector<core::NoteRecord> records;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.section == name) records.push_back(*note);
  // The field lets go of the section once its notes have left it: a write
  // that fails puts them back, and the field keeps naming where they are.
  const auto let_go = [name](AppState& later) {
    // The comparison ignores surrounding white space, so a field holding " Work " still counts as
    // naming "Work". A field that names another section by then is left alone. The name is
    // captured by value, so the callback does not depend on the caller's string.
    if (unicode::trim(later.section_field.text, unicode::is_white_space) == name)
      oskel::edit_model_clear(later.section_field);
  };
  // With no notes there is no write to wait for, so the field is cleared at once.
  if (records.empty()) {
    let_go(state);
    return;
  }
  move_notes_to_section(state, records, "", "toast.removedSection", requests,
                        [let_go](AppState& later, const core::NoteWriteDone& done) {
                          if (done.result) let_go(later);
                        });
}

}  // namespace

// Collects copies of the section's notes in the current view: archived ones while the archive is
// shown, the others otherwise.
SectionMenuSnapshot section_menu_snapshot(const AppState& state, const std::string& name) {
  SectionMenuSnapshot snapshot{name, {}, false, false};
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.section == name && note->note.archived == state.show_archive)
      snapshot.notes.push_back(*note);
  // all_of is true for an empty range, so without this guard a section with no notes in view would
  // be offered "reopen" and "restore".
  const bool any = !snapshot.notes.empty();
  snapshot.all_done =
      any && std::ranges::all_of(snapshot.notes, [](auto& r) { return r.note.done; });
  // Since the loop kept notes of one archive state only, this is true exactly when the archive is
  // showing and the section has notes there.
  snapshot.all_archived =
      any && std::ranges::all_of(snapshot.notes, [](auto& r) { return r.note.archived; });
  return snapshot;
}

oskel::PopupMenu section_menu(const SectionMenuSnapshot& snapshot, i18n::UiLanguage language) {
  auto text = [&](std::string_view key) { return i18n::i18n_translate(language, key); };
  const oskel::PopupMenuItem separator{oskel::PopupMenuItem::Separator{}};
  oskel::PopupMenu menu;
  menu.items = {
      item("use", text("drov.captureHere")),
      item("rename", text("drov.renameSection")),
      item("select", text("drov.selectSection")),
      separator,
      item("copy-list", text("drov.copySectionList")),
      item("copy-prompt", text("drov.copySectionPrompt")),
      separator,
      item("done", text(snapshot.all_done ? "drov.reopenSection" : "drov.markSectionDone")),
      item("archive", text(snapshot.all_archived ? "drov.restoreSection" : "drov.archiveSection"))};
  // Merging needs at least two notes, so a section with one note in view gets no such entry.
  if (snapshot.notes.size() >= 2) menu.items.push_back(item("merge", text("drov.mergeSection")));
  menu.items.push_back(separator);
  menu.items.push_back(item("dissolve", text("drov.removeSection")));
  return menu;
}

void handle_section_menu(AppState& state, const SectionMenuSnapshot& snapshot, std::string_view id,
                         oskel::WindowRequests& requests) {
  const std::string& name = snapshot.name;
  if (id == "use") {
    choose_section(state, name);
  } else if (id == "rename") {
    // The composer doubles as the rename field: renaming_section keeps the old name while the
    // composer holds an editable copy, with the caret placed after its last character.
    choose_section(state, name);
    deselect_note(state);
    state.renaming_section = name;
    state.composer = oskel::edit_model_from_str(name);
    oskel::edit_set_selection(state.composer, name.size(), name.size());
    state.focus_request = "composer";
  } else if (id == "select") {
    // Replaces the earlier marks rather than adding to them. The ids follow the order of the list,
    // so the first marked note is the one that gets selected.
    state.marked_ids.clear();
    for (const core::NoteRef& note : records_in_list_order(state, ids_of(snapshot.notes)))
      state.marked_ids.push_back(note->note.id);
    if (!state.marked_ids.empty()) select_note(state, state.marked_ids.front());
  } else if (id == "copy-list") {
    copy_as_list(state, snapshot.notes, requests);
  } else if (id == "copy-prompt") {
    copy_as_prompt(state, snapshot.notes, requests);
  } else if (id == "done") {
    save_edited_note(state);
    // The flag is set to one value for the whole section instead of being flipped per note. With 2
    // of 3 notes done, all_done is false and all three become done; with 3 of 3 done, all three
    // are reopened.
    set_note_flag(state, ids_of(snapshot.notes), NoteFlag::done, !snapshot.all_done, requests);
  } else if (id == "archive") {
    save_edited_note(state);
    set_note_flag(state, ids_of(snapshot.notes), NoteFlag::archived, !snapshot.all_archived,
                  requests);
  } else if (id == "merge") {
    save_edited_note(state);
    // The section name is passed along here, whereas merging from the selection menu passes none.
    merge_records(state, snapshot.notes, name, requests);
  } else if (id == "dissolve") {
    save_edited_note(state);
    dissolve_section(state, name, requests);
  }
}

void show_section_menu(AppState& state, const std::string& name, std::array<float, 2> at,
                       oskel::WindowRequests& requests) {
  SectionMenuSnapshot snapshot = section_menu_snapshot(state, name);
  oskel::PopupMenuRequest request;
  // The menu must be built before the snapshot is moved into the callback below.
  request.menu = section_menu(snapshot, state.language);
  request.anchor = at;
  request.callback = oskel::completion<AppState>(
      [snapshot = std::move(snapshot)](AppState& s, std::optional<std::string> id,
                                       oskel::WindowRequests& r) {
        // No id means nothing was chosen, and the state is left as it is.
        if (id) handle_section_menu(s, snapshot, *id, r);
      });
  requests.popup_menus.push_back(
      std::make_shared<std::optional<oskel::PopupMenuRequest>>(std::move(request)));
}

}  // namespace kiv::app
