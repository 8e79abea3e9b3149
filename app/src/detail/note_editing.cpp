#include "kiv-app/note_editing.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "kiv-app/main_post.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_recovery.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/note_save.h"
#include "kiv-core/note_save_job.h"
#include "kiv-core/vault_updates.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/md_input.h"
#include "oskel/edit_splice.h"

namespace kiv::app {

namespace {

// Moves a byte offset back to the start of the character it falls in.
std::size_t char_floor(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

void apply_edit(AppState& state, const ui::MdEdit& edit, oskel::WindowRequests& requests) {
  oskel::EditModel& model = state.note_editor;
  const std::size_t start = char_floor(model.text, edit.start);
  const std::size_t end = std::max(start, char_floor(model.text, edit.end));
  oskel::edit_replace_range(model, start, end, edit.text, false);
  oskel::edit_set_selection(model, edit.anchor, edit.caret);
  note_editor_changed(state, requests);
}

}  // namespace

bool editor_has_unsaved_text(const AppState& state) {
  return state.selected_id && (state.dirty_since || state.note_save_before ||
                               state.note_editor.text != state.saved_body);
}

std::chrono::milliseconds save_retry_delay(std::uint32_t failures) {
  // 0.6 s, also after the first failure, then twice as long after each
  // further one, up to half a minute.
  std::chrono::milliseconds delay = kEditSaveDelay;
  for (std::uint32_t i = 1; i < failures && delay < kSaveRetryLimit; ++i) delay *= 2;
  return std::min(delay, std::chrono::milliseconds(kSaveRetryLimit));
}

void show_text_keeping_caret(oskel::EditModel& model, std::string_view text) {
  const std::string& old = model.text;
  if (old == text) return;
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  const std::size_t shorter = std::min(old.size(), text.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
  while (prefix > 0 && ((prefix < old.size() && continuation(old[prefix])) ||
                        (prefix < text.size() && continuation(text[prefix]))))
    --prefix;
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < text.size() - prefix &&
         old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
    ++suffix;
  std::size_t old_end = old.size() - suffix;
  std::size_t new_end = text.size() - suffix;
  // The common tail is the same bytes in both texts: one step serves both.
  while (old_end < old.size() && continuation(old[old_end])) ++old_end, ++new_end;
  const auto moved = [&](std::uint64_t at) -> std::uint64_t {
    if (at <= prefix) return at;
    if (at >= old_end) return at - old_end + new_end;
    return new_end;
  };
  const std::uint64_t anchor = moved(model.anchor);
  const std::uint64_t caret = moved(model.caret);
  oskel::edit_replace_range(model, prefix, old_end, text.substr(prefix, new_end - prefix), false);
  oskel::edit_set_selection(model, anchor, caret);
}

namespace {

// The selected note as listed. The list holds the open record itself while
// the note is listed, so a scan of the list's pointers finds it without
// touching each of thousands of records.
core::NoteRef listed_open_note(const AppState& state) {
  if (!state.selected_id) return nullptr;
  const core::NoteRef& open = state.open_record;
  if (open && open->note.id == *state.selected_id &&
      std::ranges::find(state.notes, open) != state.notes.end())
    return open;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == *state.selected_id) return note;
  return nullptr;
}

Instant now() {
  return std::chrono::steady_clock::now();
}

// The base read for the open note still names its file.
bool editor_base_fits(const AppState& state, const core::NoteRecord& note) {
  return state.editor_base && state.editor_base->record.file_name == note.file_name &&
         state.editor_base->record.note.id == note.note.id;
}

// A note just selected: its file as it is now on disk (read as one settled
// version; the listed body when it cannot be read), kept as the base of the
// next save.
void open_in_editor(AppState& state, const core::NoteRecord& note) {
  std::string_view body = note.body;
  // A note still on its way to disk opens as listed; its first save reads
  // the file as it is then, behind that write.
  auto base = note_write_pending(state, note.file_name)
                  ? Result<core::NoteBase>(fail(ErrorKind::not_found, "on its way to disk"))
                  : core::read_settled_note_base(state.vault, note.file_name);
  state.editor_reload_at.reset();
  if (!base && base.error().kind == ErrorKind::parse)
    state.editor_reload_at = now() + kEditorReloadDelay;
  if (base) {
    state.editor_base = std::move(*base);
    body = state.editor_base->record.body;
  }
  if (body != state.note_editor.text) {
    const bool focused = state.note_editor.focused;
    state.note_editor = oskel::edit_model_from_str(body);
    state.note_editor.focused = focused;
  }
  state.saved_body = std::string(body);
}

void show_save_failure(AppState& state, const Error& error) {
  if (error.kind == ErrorKind::permission) {
    state.toast =
        Toast{i18n::i18n_translate(state.language, "editor.readOnly"), now() + kToastLifetime};
    return;
  }
  std::error_code missing;
  // A vault folder that went away (deleted, renamed, unmounted) is named as
  // such: every save would fail the same way.
  if (!std::filesystem::is_directory(state.vault.root, missing)) {
    show_vault_unreadable(state, error.message.empty() ? missing.message() : error.message);
    return;
  }
  state.toast =
      Toast{i18n::i18n_translate(state.language, "editor.cantSave"), now() + kToastLifetime};
}

}  // namespace

void show_vault_unreadable(AppState& state, std::string_view message) {
  state.toast = Toast{"Can't read the vault: " + std::string(message), now() + kToastLifetime};
}

namespace {

// Newer typing keeps its own, later, stamp.
void keep_pending_from(AppState& state, Instant when) {
  state.dirty_since = state.dirty_since ? std::min(*state.dirty_since, when) : when;
}

// Hands the pending edit to the save thread; false when nothing needed
// saving or the save waits for something else.
bool start_edited_note_save(AppState& state) {
  if (!state.dirty_since) return false;
  // A note away from the listing keeps its text until it comes back or the
  // wait for it ends (tick_missing_note).
  if (state.open_note_missing_since) return false;
  if (state.note_save_job && state.note_save_job->busy()) return false;
  state.dirty_since.reset();
  if (!state.selected_id) return false;
  const core::NoteRef listed = listed_open_note(state);
  if (!listed) return false;
  const core::NoteRecord* found = listed.get();
  const std::string& text = state.note_editor.text;
  if (found->body == text && state.editor_base && state.editor_base->record.body == text) {
    state.save_failures = 0;
    return false;
  }
  core::NoteSaveRequest request;
  request.vault = state.vault;
  // Never read before (its file was mid-write when opened): what is on
  // disk when the save runs is the version the typing goes over.
  if (editor_base_fits(state, *found)) {
    request.base = state.editor_base;
  } else {
    request.shown = *found;
    request.shown->body = state.saved_body;
  }
  request.file_name = found->file_name;
  request.text = text;
  request.updated = core::now_timestamp();
  state.note_save_before = *found;
  state.note_save_listed = listed;
  return note_save_job(state).start(std::move(request));
}

// The open note's listed record becomes what was written, in place: an edit
// of the body moves no note in the list's order, and the listing that the
// write sets off follows soon.
void list_saved_note(AppState& state, const core::NoteRef& listed, const core::NoteRecord& saved) {
  // A listing that came meanwhile is newer than the record the save began
  // from: it stays.
  auto at = std::ranges::find(state.notes, listed);
  if (!listed || at == state.notes.end()) return;
  auto record = std::make_shared<const core::NoteRecord>(saved);
  *at = record;
  if (state.open_record == listed) state.open_record = record;
}

enum class ListAfterSave { reload, in_place };

void apply_edited_note_save(AppState& state, core::NoteSaveDone done, ListAfterSave list) {
  const std::optional<core::NoteRecord> before =
      std::exchange(state.note_save_before, std::nullopt);
  const core::NoteRef listed = std::exchange(state.note_save_listed, nullptr);
  // The note was let go meanwhile (every road away from it waits for its
  // save first, so only a vanished vault or note gets here).
  if (!before || state.selected_id != before->note.id) return;
  if (done.stage == core::NoteSaveStage::read) {
    if (done.result.error().kind == ErrorKind::parse) {
      // Not a whole note yet: an outside write is in progress.
      keep_pending_from(state, now() - kEditSaveDelay + core::kNoteSettleTime);
      return;
    }
    keep_pending_from(state, now());
    ++state.save_failures;
    show_save_failure(state, done.result.error());
    return;
  }
  if (done.read_base) state.editor_base = std::move(done.read_base);
  if (!done.result) {
    keep_pending_from(state, now());
    ++state.save_failures;
    show_save_failure(state, done.result.error());
    return;
  }
  core::NoteSaveResult& result = *done.result;
  state.save_failures = 0;
  // Typing that came while the save ran stays in the editor; where the
  // save had to merge, the next save merges it again from the old base, so
  // neither the outside change nor the new typing is lost.
  const bool typed_since = state.note_editor.text != done.text;
  const bool merged = result.outcome == core::NoteSaveOutcome::merged ||
                      result.outcome == core::NoteSaveOutcome::conflict;
  if (!(merged && typed_since)) state.editor_base = result.base;
  switch (result.outcome) {
    case core::NoteSaveOutcome::unsettled:
      // Someone is writing the file right now: try again once it rests,
      // never over it.
      keep_pending_from(state, now() - kEditSaveDelay + core::kNoteSettleTime);
      return;
    case core::NoteSaveOutcome::saved:
      break;
    case core::NoteSaveOutcome::merged:
      if (!typed_since) show_text_keeping_caret(state.note_editor, result.saved.body);
      break;
    case core::NoteSaveOutcome::conflict: {
      // The note keeps the outside version; the user's text is in the copy
      // beside it, which the listing shows as a note of its own.
      if (!typed_since) show_text_keeping_caret(state.note_editor, result.saved.body);
      const std::string name =
          result.conflict_copy ? result.conflict_copy->filename().string() : std::string();
      state.toast =
          Toast{i18n::i18n_translate(state.language, "editor.conflictCopy", {{"name", name}}),
                now() + kToastLifetime};
      break;
    }
  }
  if (typed_since && merged) keep_pending_from(state, now());
  state.saved_body = result.saved.body;
  const std::string label = i18n::i18n_translate(state.language, "toast.edited");
  const bool same_run =
      state.undo && state.undo->label == label && state.undo->previous.size() == 1 &&
      state.undo->previous.front().note.id == before->note.id && state.undo->trashed.empty();
  if (!same_run) state.undo = std::make_shared<Undo>(Undo{label, {*before}, {}, {}});
  if (list == ListAfterSave::in_place && result.outcome == core::NoteSaveOutcome::saved)
    list_saved_note(state, listed, result.saved);
  else
    reload_notes(state);
}

// Waits for the save in flight, if any, and takes its outcome.
void finish_edited_note_save(AppState& state) {
  if (!state.note_save_job) return;
  if (auto done = state.note_save_job->wait())
    apply_edited_note_save(state, std::move(*done), ListAfterSave::reload);
}

}  // namespace

bool edited_note_save_in_flight(const AppState& state) {
  return state.note_save_before.has_value();
}

bool take_edited_note_save(AppState& state, oskel::WindowRequests& requests) {
  if (!state.note_save_job) return false;
  auto done = state.note_save_job->take();
  if (!done) return false;
  apply_edited_note_save(state, std::move(*done), ListAfterSave::in_place);
  // Typing that came meanwhile, or a retry, gets its timed save.
  if (state.dirty_since)
    request_frame_after(requests, save_retry_delay(state.save_failures), MainWake::edit_save);
  return true;
}

void save_edited_note(AppState& state) {
  // Whatever a handler queued for the note lands first.
  finish_note_writes(state);
  finish_edited_note_save(state);
  if (start_edited_note_save(state)) finish_edited_note_save(state);
}

void save_edited_note_soon(AppState& state, oskel::WindowRequests& requests) {
  if (!state.dirty_since) return;
  if (!edited_note_save_in_flight(state)) {
    (void)start_edited_note_save(state);
    return;
  }
  // Due at once: the tick after the outcome comes in saves it.
  state.dirty_since = now() - kEditSaveDelay;
  request_frame_after(requests, kEditSaveDelay, MainWake::edit_save);
}

void note_editor_changed(AppState& state, oskel::WindowRequests& requests) {
  state.dirty_since = now();
  request_frame_after(requests, kEditSaveDelay, MainWake::edit_save);
}

bool tick_edited_note(AppState& state, oskel::WindowRequests& requests, Instant now) {
  bool changed = take_edited_note_save(state, requests);
  changed = tick_missing_note(state, requests, now) || changed;
  if (!state.dirty_since || state.open_note_missing_since) {
    if (!state.dirty_since && !state.open_note_missing_since)
      end_frame_request(requests, MainWake::edit_save);
    return changed;
  }
  const Instant due = *state.dirty_since + save_retry_delay(state.save_failures);
  if (now < due) {
    request_frame_after(requests, due - now, MainWake::edit_save);
    return changed;
  }
  // The write runs on the save thread; its outcome comes back through a
  // post (or the next tick) and asks for the next try when one is due.
  if (edited_note_save_in_flight(state)) return changed;
  return start_edited_note_save(state) || changed;
}

bool tick_missing_note(AppState& state, oskel::WindowRequests& requests, Instant now) {
  if (!state.open_note_missing_since) return false;
  if (!state.selected_id) {
    state.open_note_missing_since.reset();
    return false;
  }
  const Instant due =
      *state.open_note_missing_since + kMissingNoteGrace +
      (state.save_failures ? save_retry_delay(state.save_failures) : Instant::duration{});
  if (now < due) {
    request_frame_after(requests, due - now, MainWake::edit_save);
    return false;
  }
  if (!editor_has_unsaved_text(state)) {
    // Gone for good with nothing typed into it since: the note closes.
    state.open_note_missing_since.reset();
    state.selected_id.reset();
    state.dirty_since.reset();
    state.open_record.reset();
    state.note_editor.focused = false;
    reload_notes(state);
    return true;
  }
  // The note did not come back: the text becomes a note of its own.
  if (!save_missing_note_as_new(state)) {
    request_frame_after(requests, save_retry_delay(state.save_failures), MainWake::edit_save);
    return true;
  }
  state.toast =
      Toast{i18n::i18n_translate(state.language, "editor.keptAsNewNote"), now + kToastLifetime};
  return true;
}

bool save_missing_note_as_new(AppState& state) {
  if (!state.open_note_missing_since) return true;
  // Nothing typed since it went: a deleted note stays deleted.
  if (!editor_has_unsaved_text(state)) {
    state.open_note_missing_since.reset();
    return true;
  }
  auto created = core::create_text_note(state.vault, state.note_editor.text, "");
  if (!created) {
    ++state.save_failures;
    show_save_failure(state, created.error());
    return false;
  }
  state.save_failures = 0;
  state.open_note_missing_since.reset();
  state.dirty_since.reset();
  state.saved_body = state.note_editor.text;
  state.selected_id.reset();
  state.open_record.reset();
  reload_notes(state);
  // The user may still be typing: the new note opens with the editor keeping
  // the keyboard and the caret where they were.
  const bool focused = state.note_editor.focused;
  const std::uint64_t anchor = state.note_editor.anchor, caret = state.note_editor.caret;
  select_note(state, created->note.id);
  if (focused && state.selected_id == created->note.id) {
    oskel::edit_set_selection(state.note_editor, anchor, caret);
    state.note_editor.focused = true;
    state.focus_request = "memo";
  }
  return true;
}

void save_before_leaving(AppState& state) {
  if (state.open_note_missing_since) (void)save_missing_note_as_new(state);
  save_edited_note(state);
}

namespace {

void keep_as_recovery(AppState& state) {
  if (state.open_note_missing_since && state.vault.cache && save_missing_note_as_new(state)) return;
  const std::string id = state.selected_id.value_or("");
  if (write_recovery_file(recovery_folder(), id, state.note_editor.text)) state.dirty_since.reset();
}

}  // namespace

void keep_pending_edit(AppState& state) {
  save_edited_note(state);
  // An outside write in progress is waited out a few times, never saved
  // over.
  for (int wait = 0;
       wait < 4 && state.dirty_since && state.save_failures == 0 && !state.open_note_missing_since;
       ++wait) {
    std::this_thread::sleep_for(core::kNoteSettleTime);
    save_edited_note(state);
  }
  const bool pending = state.open_note_missing_since ? editor_has_unsaved_text(state)
                                                     : state.dirty_since.has_value();
  if (pending && !state.tooling) keep_as_recovery(state);
  // The note's line in INDEX.md too, before the program ends.
  if (state.vault.cache) (void)core::flush_index(state.vault);
}

bool on_memo_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests) {
  oskel::EditModel& model = state.note_editor;
  const auto [start, end] = oskel::selection_byte_range(model);
  const oskel::KeyModifiers& m = key.modifiers;
  const bool primary = m.cmd != 0;
  switch (key.value.kind) {
    case oskel::KeyKind::enter:
      if (primary) {
        apply_edit(state, ui::md_toggle_task(model.text, start, end), requests);
        return true;
      }
      if (m.shift || m.alt || m.ctrl) return false;
      if (auto edit = ui::md_enter(model.text, start, end)) {
        apply_edit(state, *edit, requests);
        return true;
      }
      return false;
    case oskel::KeyKind::escape:
      // Leaving the editor: what was typed is on disk when it has left.
      save_edited_note(state);
      state.note_editor.focused = false;
      requests.blur = true;
      return true;
    case oskel::KeyKind::tab:
      if (primary || m.alt || m.ctrl) return false;
      // Kept also when there is nothing to indent or outdent: the window's
      // own Tab would move the keyboard out of the note being typed.
      if (auto edit = ui::md_indent(model.text, start, end, m.shift != 0))
        apply_edit(state, *edit, requests);
      return true;
    case oskel::KeyKind::command: {
      const char32_t c = key.value.character;
      const char* marker = nullptr;
      if (c == 'b' && !m.shift) marker = "**";
      if (c == 'e' && !m.shift) marker = "`";
      if (c == 'i' && !m.shift) marker = "*";
      if (c == 'x' && m.shift) marker = "~~";
      if (marker) {
        apply_edit(state, ui::md_toggle_wrap(model.text, start, end, marker), requests);
        return true;
      }
      if (c == 's') {
        save_edited_note_soon(state, requests);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void load_selected_into_editor(AppState& state) {
  if (!state.selected_id) return;
  const core::NoteRecord* found = listed_note(state, *state.selected_id);
  if (!found) return;
  // Selecting a note lets go of the last note's base.
  if (!state.editor_base) return open_in_editor(state, *found);
  if (found->body == state.note_editor.text && editor_base_fits(state, *found)) {
    state.saved_body = found->body;
    return;
  }
  // The file is read again as one settled version: a note caught half
  // written is not shown; it is read again once the writer has rested.
  auto base = core::read_settled_note_base(state.vault, found->file_name);
  if (!base) {
    if (base.error().kind == ErrorKind::parse) state.editor_reload_at = now() + kEditorReloadDelay;
    return;
  }
  state.editor_reload_at.reset();
  state.editor_base = std::move(*base);
  const std::string& body = state.editor_base->record.body;
  // An outside change shows in place: the caret stays where it was.
  show_text_keeping_caret(state.note_editor, body);
  state.saved_body = body;
}

bool tick_editor_reload(AppState& state, Instant now) {
  if (!state.editor_reload_at || now < *state.editor_reload_at) return false;
  state.editor_reload_at.reset();
  if (!state.selected_id) return false;
  // Typing since then merges the outside version at its save.
  if (state.dirty_since || edited_note_save_in_flight(state)) return false;
  load_selected_into_editor(state);
  return true;
}

void deselect_note(AppState& state) {
  save_before_leaving(state);
  state.rename_editor.reset();
  state.pending_focus = 0;
  state.section_find.reset();
  state.picker_highlight.reset();
  state.selected_id.reset();
  state.note_editor.focused = false;
  state.origin_hovered = false;
}

}  // namespace kiv::app
