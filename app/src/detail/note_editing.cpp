#include "kiv-app/note_editing.h"

#include "kiv-app/main_tick.h"
#include "kiv-app/toasts.h"
#include "kiv-core/ids.h"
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

void save_edited_note(AppState& state) {
  if (!state.dirty_since) return;
  state.dirty_since.reset();
  const std::string text = state.note_editor.text;
  if (!state.selected_id) return;
  const core::NoteRecord* found = nullptr;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == *state.selected_id) {
      found = note.get();
      break;
    }
  if (!found || found->body == text) return;
  core::NoteRecord before = *found;
  core::NoteRecord after = before;
  after.body = text;
  after.note.updated = core::now_timestamp();
  if (!core::save_note(state.vault, after)) {
    state.dirty_since = std::chrono::steady_clock::now();
    state.toast = Toast{i18n::i18n_translate(state.language, "editor.cantSave"),
                        std::chrono::steady_clock::now() + kToastLifetime};
    return;
  }
  auto reread = core::parse_note_file(after.file_name, core::note_file_text(after));
  state.saved_body = reread ? reread->body : text;
  const std::string label = i18n::i18n_translate(state.language, "toast.edited");
  const bool same_run =
      state.undo && state.undo->label == label && state.undo->previous.size() == 1 &&
      state.undo->previous.front().note.id == before.note.id && state.undo->trashed.empty();
  if (!same_run) state.undo = std::make_shared<Undo>(Undo{label, {std::move(before)}, {}, {}});
  reload_notes(state);
}

void note_editor_changed(AppState& state, oskel::WindowRequests& requests) {
  state.dirty_since = std::chrono::steady_clock::now();
  request_frame_after(requests, kEditSaveDelay, MainWake::edit_save);
}

bool tick_edited_note(AppState& state, oskel::WindowRequests& requests, Instant now) {
  if (!state.dirty_since) {
    end_frame_request(requests, MainWake::edit_save);
    return false;
  }
  const Instant due = *state.dirty_since + kEditSaveDelay;
  if (now < due) {
    request_frame_after(requests, due - now, MainWake::edit_save);
    return false;
  }
  save_edited_note(state);
  return true;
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
  const core::NoteRecord* found = nullptr;
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == *state.selected_id) found = note.get();
  if (!found) return;
  const std::string body = found->body;
  if (body == state.note_editor.text || (body == state.saved_body && state.note_editor.focused)) {
    state.saved_body = body;
    return;
  }
  const bool focused = state.note_editor.focused;
  state.note_editor = oskel::edit_model_from_str(body);
  state.note_editor.focused = focused;
  state.saved_body = body;
}

void close_open_note(AppState& state) {
  save_edited_note(state);
  state.section_picker_open = 0;
  state.section_picker_find = 0;
  state.selected_id.reset();
  state.note_editor.focused = false;
  state.origin_hovered = false;
}

}  // namespace kiv::app
