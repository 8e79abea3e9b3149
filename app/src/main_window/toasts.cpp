/*
 * Shows short-lived toasts and holds the single undo step that some of them announce. The other
 * paths all end in show_toast, which replaces the current toast and asks for a frame at its end.
 * set_undo and replace_undo fill the undo slot, and undo_last empties it and brings the notes back
 * through background writes.
 */
#include "kiv-app/toasts.h"

#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_writes.h"
#include "kiv-core/ids.h"
#include "kiv-i18n/translate.h"

namespace kiv::app {

namespace {

// A fresh time marks the rewritten records as the latest change, even where their text is older.
std::vector<core::NoteRecord> with_new_time(std::vector<core::NoteRecord> records) {
  for (core::NoteRecord& record : records) record.note.updated = core::now_timestamp();
  return records;
}

}  // namespace

void show_toast(AppState& state, std::string text, oskel::WindowRequests& requests) {
  state.toast = Toast{std::move(text), std::chrono::steady_clock::now() + kToastLifetime};
  request_frame_after(requests, kToastLifetime, MainWake::toast);
}

void show_toast_key(AppState& state, std::string_view key, oskel::WindowRequests& requests) {
  show_toast(state, i18n::i18n_translate(state.language, key), requests);
}

// Replacing a step gives up its trashed notes, so the trash is emptied before the slot is
// overwritten. replace_undo leaves the trash alone.
void set_undo(AppState& state, Undo undo, oskel::WindowRequests& requests) {
  if (state.undo && !state.undo->trashed.empty()) empty_trash_in_background(state);
  replace_undo(state, std::move(undo), requests);
}

void replace_undo(AppState& state, Undo undo, oskel::WindowRequests& requests) {
  // Built first, because the label is read from the step that is moved away below.
  std::string hint =
      i18n::i18n_translate(state.language, "toast.undoHint", {{"label", undo.label}});
  state.undo = std::make_shared<Undo>(std::move(undo));
  show_toast(state, std::move(hint), requests);
}

void undo_last(AppState& state, oskel::WindowRequests& requests) {
  if (!state.undo) return;
  // Moving the step out empties the slot, so a second undo finds nothing to do.
  const std::shared_ptr<Undo> undo = std::move(state.undo);
  // Each step lands behind what is still on its way to disk; the notes it
  // changes are taken from the list, which already shows those.
  restore_notes_in_background(state, undo->trashed);
  std::vector<core::NoteRecord> written = undo->previous;
  // Notes the step created are archived rather than deleted; those no longer listed are skipped.
  for (const std::string& id : undo->created_ids) {
    const core::NoteRecord* listed = listed_note(state, id);
    if (!listed) continue;
    core::NoteRecord record = *listed;
    record.note.archived = true;
    written.push_back(std::move(record));
  }
  write_notes_in_background(state, with_new_time(std::move(written)));
  const core::NoteRecord* focus = !undo->trashed.empty()    ? &undo->trashed.front()
                                  : !undo->previous.empty() ? &undo->previous.front()
                                                            : nullptr;
  if (focus) {
    // The list turns to the side the note is on before it is selected. A step that only created
    // notes has no focus and leaves the selection as it is.
    state.show_archive = focus->note.archived;
    state.selected_id.reset();
    select_note(state, focus->note.id);
  }
  show_toast_key(state, "toast.undone", requests);
}

void restore_after_failure(AppState& state, const std::vector<core::NoteRecord>& written,
                           oskel::WindowRequests& requests) {
  reload_notes(state);
  write_notes_in_background(state, with_new_time(written));
  show_toast_key(state, "toast.failed", requests);
}

}  // namespace kiv::app
