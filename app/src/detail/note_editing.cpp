#include "kiv-app/note_editing.h"

#include <filesystem>
#include <thread>

#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_recovery.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
#include "kiv-core/note_save.h"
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
  return state.selected_id && (state.dirty_since || state.note_editor.text != state.saved_body);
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

const core::NoteRecord* listed_note(const AppState& state, const std::string& id) {
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == id) return note.get();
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

void save_edited_note(AppState& state) {
  if (!state.dirty_since) return;
  // A note away from the listing keeps its text until it comes back or the
  // wait for it ends (tick_missing_note).
  if (state.open_note_missing_since) return;
  state.dirty_since.reset();
  if (!state.selected_id) return;
  const core::NoteRecord* found = listed_note(state, *state.selected_id);
  if (!found) return;
  const std::string text = state.note_editor.text;
  if (found->body == text && state.editor_base && state.editor_base->record.body == text) {
    state.save_failures = 0;
    return;
  }
  if (!editor_base_fits(state, *found)) {
    // Never read before (its file was mid-write when opened): what is on
    // disk now is the version the typing goes over.
    auto base = core::read_note_base(state.vault, found->file_name);
    if (!base) {
      if (base.error().kind == ErrorKind::parse) {
        // Not a whole note yet: an outside write is in progress.
        state.dirty_since = now() - kEditSaveDelay + core::kNoteSettleTime;
        return;
      }
      state.dirty_since = now();
      ++state.save_failures;
      show_save_failure(state, base.error());
      return;
    }
    state.editor_base = std::move(*base);
  }
  const core::NoteRecord before = *found;
  core::NoteRecord edited = state.editor_base->record;
  edited.body = text;
  edited.note.updated = core::now_timestamp();
  auto result = core::save_note_over(state.vault, *state.editor_base, edited);
  if (!result) {
    state.dirty_since = now();
    ++state.save_failures;
    show_save_failure(state, result.error());
    return;
  }
  state.save_failures = 0;
  state.editor_base = result->base;
  switch (result->outcome) {
    case core::NoteSaveOutcome::unsettled:
      // Someone is writing the file right now: try again once it rests,
      // never over it.
      state.dirty_since = now() - kEditSaveDelay + core::kNoteSettleTime;
      return;
    case core::NoteSaveOutcome::saved:
      break;
    case core::NoteSaveOutcome::merged:
      show_text_keeping_caret(state.note_editor, result->saved.body);
      break;
    case core::NoteSaveOutcome::conflict: {
      // The note keeps the outside version; the user's text is in the copy
      // beside it, which the listing shows as a note of its own.
      show_text_keeping_caret(state.note_editor, result->saved.body);
      const std::string name =
          result->conflict_copy ? result->conflict_copy->filename().string() : std::string();
      state.toast =
          Toast{i18n::i18n_translate(state.language, "editor.conflictCopy", {{"name", name}}),
                now() + kToastLifetime};
      break;
    }
  }
  state.saved_body = result->saved.body;
  const std::string label = i18n::i18n_translate(state.language, "toast.edited");
  const bool same_run =
      state.undo && state.undo->label == label && state.undo->previous.size() == 1 &&
      state.undo->previous.front().note.id == before.note.id && state.undo->trashed.empty();
  if (!same_run) state.undo = std::make_shared<Undo>(Undo{label, {before}, {}, {}});
  reload_notes(state);
}

void note_editor_changed(AppState& state, oskel::WindowRequests& requests) {
  state.dirty_since = now();
  request_frame_after(requests, kEditSaveDelay, MainWake::edit_save);
}

bool tick_edited_note(AppState& state, oskel::WindowRequests& requests, Instant now) {
  bool changed = tick_missing_note(state, requests, now);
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
  save_edited_note(state);
  // A failed save tries again on its own, later each time.
  if (state.dirty_since)
    request_frame_after(requests, save_retry_delay(state.save_failures), MainWake::edit_save);
  return true;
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
  if (!pending || state.tooling) return;
  if (state.open_note_missing_since && state.vault.cache && save_missing_note_as_new(state)) return;
  const std::string id = state.selected_id.value_or("");
  if (write_recovery_file(recovery_folder(), id, state.note_editor.text)) state.dirty_since.reset();
}

bool note_editor_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests) {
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
      save_edited_note(state);
      state.note_editor.focused = false;
      requests.blur = true;
      return true;
    case oskel::KeyKind::tab:
      if (primary || m.alt || m.ctrl) return false;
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
        save_edited_note(state);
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
  if (found->body == state.note_editor.text && editor_base_fits(state, *found)) {
    state.saved_body = found->body;
    return;
  }
  // The file is read again as one settled version: a note caught half
  // written is not shown, the next listing brings the whole one.
  auto base = core::read_note_base(state.vault, found->file_name);
  if (!base) return;
  state.editor_base = std::move(*base);
  const std::string& body = state.editor_base->record.body;
  // An outside change shows in place: the caret stays where it was.
  show_text_keeping_caret(state.note_editor, body);
  state.saved_body = body;
}

void open_editor_on(AppState& state, const core::NoteRecord& note) {
  state.editor_base.reset();
  std::string_view body = note.body;
  if (auto base = core::read_note_base(state.vault, note.file_name)) {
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

void close_open_note(AppState& state) {
  save_before_leaving(state);
  state.section_picker_open = 0;
  state.section_picker_find = 0;
  state.selected_id.reset();
  state.note_editor.focused = false;
  state.origin_hovered = false;
}

}  // namespace kiv::app
