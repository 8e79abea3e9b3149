#include "kiv-app/note_actions.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kiv-app/attach_files.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/recordings_view.h"
#include "kiv-app/toasts.h"
#include "kiv-app/visible_rows.h"
#include "kiv-core/ids.h"
#include "kiv-core/list_selection.h"
#include "kiv-core/note_edits.h"
#include "kiv-core/note_filter.h"
#include "kiv-i18n/translate.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::app {

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::ranges::find(ids, id) != ids.end();
}

bool& flag_of(core::Note& note, NoteFlag flag) {
  switch (flag) {
    case NoteFlag::pin:
      return note.pin;
    case NoteFlag::done:
      return note.done;
    case NoteFlag::archived:
      break;
  }
  return note.archived;
}

std::string_view flag_label(NoteFlag flag, bool value) {
  switch (flag) {
    case NoteFlag::pin:
      return "action.pin";
    case NoteFlag::done:
      return value ? "toast.done" : "toast.reopened";
    case NoteFlag::archived:
      break;
  }
  return value ? "toast.archived" : "toast.restored";
}

std::string trimmed(std::string_view text) {
  return std::string(unicode::trim(text, unicode::is_white_space));
}

// An action on notes takes the open note as typed: a deletion trashes, and
// its undo brings back, the words typed just before it, and a note that an
// action moves out of the list does not take unsaved typing with it.
void save_typing_first(AppState& state) {
  if (state.dirty_since || edited_note_save_in_flight(state)) save_edited_note(state);
}

}  // namespace

std::vector<core::NoteRef> records_in_list_order(const AppState& state,
                                                 const std::vector<std::string>& ids) {
  // A whole section can be asked for: look-ups by hash, not by walking.
  const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  std::vector<core::NoteRef> records;
  for (const core::NoteRef& note : state.notes)
    if (note && wanted.contains(note->note.id)) records.push_back(note);
  const std::vector<std::string> shown = visible_note_ids(state);
  std::unordered_map<std::string_view, std::size_t> position;
  for (std::size_t i = 0; i < shown.size(); ++i) position.emplace(shown[i], i);
  // Unlisted notes (a folded section, the other view) follow the listed
  // ones in their own order.
  auto rank = [&](const core::NoteRef& record) {
    const auto found = position.find(record->note.id);
    return found == position.end() ? shown.size() : found->second;
  };
  std::ranges::stable_sort(records, {}, rank);
  return records;
}

std::vector<core::NoteRecord> selected_note_records(const AppState& state) {
  std::vector<core::NoteRecord> records;
  if (!state.marked_ids.empty()) {
    for (const core::NoteRef& note : records_in_list_order(state, state.marked_ids))
      records.push_back(*note);
    return records;
  }
  for (const core::NoteRef& note : state.notes)
    if (note && state.selected_id == note->note.id) records.push_back(*note);
  return records;
}

void select_note(AppState& state, const std::string& id) {
  if (state.selected_id == id) return;
  // The note being left keeps what was typed into it, even when it has left
  // the vault meanwhile.
  if (state.open_note_missing_since && !save_missing_note_as_new(state)) return;
  if (state.selected_id == id) return;
  // Only typing waits for the handlers' writes queued before it; leaving a
  // note with nothing typed lets them go on off the UI thread.
  if (state.dirty_since || edited_note_save_in_flight(state)) save_edited_note(state);
  state.open_note_missing_since.reset();
  state.save_failures = 0;
  state.section_find.reset();
  state.transcript_open = false;
  stop_playback(state);
  state.selected_id = id;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == id) std::erase(state.folded_sections, note->note.section);
  oskel::edit_model_clear(state.title_editor);
  state.rename_editor.reset();
  state.pending_focus = 0;
  state.note_editor.focused = false;
  state.saved_body.clear();
  state.editor_base.reset();
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == id) state.open_record = note;
  load_selected_into_editor(state);
}

void focus_composer(AppState& state) {
  // Asked for from the tray or the menus, so the window may be hidden or
  // behind others when the caret lands in the composer.
  if (state.app) state.app->activate();
  deselect_note(state);
  state.composer.focused = true;
  state.focus_request = "composer";
}

void move_focus(AppState& state, int delta, bool extend) {
  const std::vector<std::string> shown = visible_note_ids(state);
  if (shown.empty()) return;
  std::optional<std::string> next;
  const auto at = state.selected_id ? std::ranges::find(shown, *state.selected_id) : shown.end();
  if (at != shown.end()) {
    const auto index = static_cast<std::ptrdiff_t>(at - shown.begin()) + delta;
    next = index >= 0 && index < static_cast<std::ptrdiff_t>(shown.size())
               ? shown[static_cast<std::size_t>(index)]
               : *at;
  } else if (state.selected_id || delta > 0) {
    next = shown.front();
  } else {
    next = shown.back();
  }
  if (next == state.selected_id) return;
  if (extend) {
    const std::string anchor = state.mark_anchor.value_or(state.selected_id.value_or(*next));
    state.marked_ids = core::select_range(shown, anchor, *next);
    state.mark_anchor = anchor;
  } else {
    state.mark_anchor.reset();
  }
  select_note(state, *next);
}

void select_with_modifiers(AppState& state, const std::string& id, bool toggle, bool range) {
  const std::vector<std::string> shown = visible_note_ids(state);
  // A range runs from where the last plain click or keyboard extend started
  // it, else from the selected note; it keeps that end for the next Shift
  // click, as the keyboard's ranges do.
  const std::optional<std::string> anchor =
      state.mark_anchor ? state.mark_anchor : state.selected_id;
  const std::string start = anchor                      ? *anchor
                            : !state.marked_ids.empty() ? state.marked_ids.front()
                                                        : id;
  auto [cursor, marks] = core::select_click(shown, anchor, state.marked_ids, id, toggle, range);
  state.marked_ids = std::move(marks);
  if (!toggle && !range) state.mark_anchor = id;
  if (range && !toggle) state.mark_anchor = contains(shown, start) ? start : id;
  select_note(state, cursor);
}

void refocus_after_change(AppState& state, const std::vector<std::string>& before) {
  const std::vector<std::string> after = visible_note_ids(state);
  const std::optional<std::string> next = core::repair_cursor(before, after, state.selected_id);
  std::erase_if(state.marked_ids, [&](const std::string& id) { return !contains(after, id); });
  if (next == state.selected_id) return;
  // The note that left the list takes the editor's focus and its unsaved
  // mark with it (its edit was saved before the action); the cursor moving
  // on opens the next note, body and all, as a click would.
  state.selected_id.reset();
  state.note_editor.focused = false;
  state.dirty_since.reset();
  if (next) select_note(state, *next);
}

void set_note_flag(AppState& state, const std::vector<std::string>& ids, NoteFlag flag, bool value,
                   oskel::WindowRequests& requests) {
  save_typing_first(state);
  std::vector<core::NoteRecord> earlier;
  for (const core::NoteRef& note : state.notes)
    if (note && contains(ids, note->note.id)) earlier.push_back(*note);
  if (earlier.empty()) return;
  const std::vector<std::string> order = visible_note_ids(state);

  // One batch: the first failure puts back what was written, so a bulk
  // action either changes every note or none.
  std::vector<core::NoteRecord> changed = earlier;
  for (core::NoteRecord& record : changed) {
    flag_of(record.note, flag) = value;
    record.note.updated = core::now_timestamp();
  }
  write_notes_in_background(state, std::move(changed), earlier);
  refocus_after_change(state, order);
  Undo undo{
      i18n::i18n_translate(state.language, flag_label(flag, value)), std::move(earlier), {}, {}};
  if (flag == NoteFlag::pin) {
    // Replaced directly: notes a delete left in the vault's trash stay
    // there until the trash is next emptied.
    state.undo = std::make_shared<Undo>(std::move(undo));
  } else {
    set_undo(state, std::move(undo), requests);
  }
}

void toggle_selected_flag(AppState& state, NoteFlag flag, oskel::WindowRequests& requests) {
  std::vector<core::NoteRecord> records = selected_note_records(state);
  bool value = false;
  std::vector<std::string> ids;
  for (core::NoteRecord& record : records) {
    value = value || !flag_of(record.note, flag);
    ids.push_back(record.note.id);
  }
  set_note_flag(state, ids, flag, value, requests);
}

void delete_selected_notes(AppState& state, oskel::WindowRequests& requests) {
  save_typing_first(state);
  std::vector<core::NoteRecord> records = selected_note_records(state);
  if (records.empty()) return;
  const std::vector<std::string> order = visible_note_ids(state);
  state.note_editor.focused = false;
  state.dirty_since.reset();
  if (state.undo && !state.undo->trashed.empty()) {
    empty_trash_in_background(state);
    state.undo->trashed.clear();
  }
  // The first failure there moves the others back and brings the list back
  // with a toast; the undo step then goes too.
  trash_notes_in_background(state, records);
  refocus_after_change(state, order);
  set_undo(state,
           Undo{i18n::i18n_translate(state.language, "toast.deleted"), {}, {}, std::move(records)},
           requests);
}

void choose_section(AppState& state, const std::string& name) {
  state.section_field = oskel::edit_model_from_str(name);
  state.show_archive = false;
  state.marked_ids.clear();
  if (state.renaming_section) {
    state.renaming_section.reset();
    oskel::edit_model_clear(state.composer);
  }
}

std::optional<std::string> section_key(std::string_view text,
                                       const std::vector<std::string>& known) {
  return core::section_key(text, known);
}

void move_notes_to_section(AppState& state, const std::vector<core::NoteRecord>& records,
                           const std::string& section, std::string_view toast_key,
                           oskel::WindowRequests& requests, NoteWriteThen then) {
  if (records.empty()) return;
  std::vector<core::NoteRecord> changed = records;
  for (core::NoteRecord& record : changed) {
    record.note.section = section;
    record.note.updated = core::now_timestamp();
  }
  write_notes_in_background(state, std::move(changed), records, std::move(then));
  set_undo(state, Undo{i18n::i18n_translate(state.language, toast_key), records, {}, {}}, requests);
}

namespace {

void rename_section(AppState& state, const std::string& old_name, oskel::WindowRequests& requests) {
  const std::string typed = trimmed(state.composer.text);
  if (typed.empty()) return;
  state.renaming_section.reset();
  oskel::edit_model_clear(state.composer);
  const std::optional<std::string> name = section_key(typed, core::section_names(state.notes));
  if (!name || *name == old_name) return;
  std::vector<std::string> ids;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.section == old_name) ids.push_back(note->note.id);
  std::vector<core::NoteRecord> records;
  for (const core::NoteRef& note : records_in_list_order(state, ids)) records.push_back(*note);
  state.section_field = oskel::edit_model_from_str(*name);
  // The notes go back to the old section when the write fails, and the
  // field with them, unless the user has aimed it elsewhere meanwhile.
  move_notes_to_section(
      state, records, *name, "toast.renamedSection", requests,
      [old_name, new_name = *name](AppState& later, const core::NoteWriteDone& done) {
        if (!done.result && later.section_field.text == new_name)
          later.section_field = oskel::edit_model_from_str(old_name);
      });
}

}  // namespace

void submit_composer(AppState& state, oskel::WindowRequests& requests) {
  if (state.renaming_section) {
    const std::string old_name = *state.renaming_section;
    rename_section(state, old_name, requests);
    return;
  }
  core::NewNote note;
  note.body = trimmed(state.composer.text);
  for (const std::string& pending : state.composer_images)
    if (auto item = read_image_item(pending)) note.images.emplace_back(std::move(*item));
  if (note.body.empty() && note.images.empty()) return;
  note.section = trimmed(state.section_field.text);
  // A note that cannot be written gives its text back to the composer when
  // nothing new was typed there meanwhile, so nothing is lost.
  auto keep = [text = state.composer.text, images = state.composer_images](
                  AppState& later, const core::NoteWriteDone& done) {
    if (done.result || !later.composer.text.empty() || !later.composer_images.empty()) return;
    later.composer = oskel::edit_model_from_str(text);
    later.composer_images = images;
  };
  if (!create_note_in_background(state, note, std::move(keep))) {
    show_toast_key(state, "toast.failed", requests);
    return;
  }
  oskel::edit_model_clear(state.composer);
  state.composer_images.clear();
  state.show_archive = false;
  show_toast_key(state, "toast.added", requests);
}

bool run_list_action(AppState& state, keys::KeyBindingAction action,
                     oskel::WindowRequests& requests) {
  using A = keys::KeyBindingAction;
  switch (action) {
    case A::focus_next:
    case A::focus_prev:
    case A::extend_next:
    case A::extend_prev:
      move_focus(state, action == A::focus_next || action == A::extend_next ? 1 : -1,
                 action == A::extend_next || action == A::extend_prev);
      return true;
    case A::toggle_mark:
      if (state.selected_id) select_with_modifiers(state, *state.selected_id, true, false);
      return true;
    case A::select_all:
      state.marked_ids = visible_note_ids(state);
      return true;
    case A::pin:
      toggle_selected_flag(state, NoteFlag::pin, requests);
      return true;
    case A::done:
      toggle_selected_flag(state, NoteFlag::done, requests);
      return true;
    case A::archive:
      toggle_selected_flag(state, NoteFlag::archived, requests);
      return true;
    case A::delete_note:
      delete_selected_notes(state, requests);
      return true;
    case A::undo:
      undo_last(state, requests);
      return true;
    case A::toggle_view:
      state.show_archive = !state.show_archive;
      state.marked_ids.clear();
      return true;
    default:
      return false;
  }
}

}  // namespace kiv::app
