/*
 * Turns notes into clipboard text, merges them into one note, or hands them as a prompt to an
 * agent app. Clipboard text and toasts go out through oskel::WindowRequests. Actions that read the
 * selection save the open note first, so that typed text is included. send_to_preferred_agent
 * picks a target and ends in send_to_agent, which copies the prompt before it tries to open
 * anything.
 */
#include "kiv-app/send_to_agent.h"

#include "kiv-app/agent_cache.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_copy.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/toasts.h"
#include "kiv-core/agent_targets.h"
#include "kiv-core/format.h"
#include "kiv-core/vault_updates.h"
#include "kiv-i18n/translate.h"
#include "kiv-shell/agent_detection.h"
#include "kiv-shell/desktop_apps.h"
#include "kiv-shell/desktop_open.h"

namespace kiv::app {

namespace {

void copy_text(oskel::WindowRequests& requests, std::string text) {
  oskel::ClipboardContent content;
  content.text.assign(text);
  requests.clipboard_write = std::move(content);
}

void toast_named(AppState& state, std::string_view key, std::string_view name,
                 oskel::WindowRequests& requests) {
  show_toast(state, i18n::i18n_translate(state.language, key, {{"name", std::string(name)}}),
             requests);
}

}  // namespace

void copy_as_list(AppState& state, const std::vector<core::NoteRecord>& notes,
                  oskel::WindowRequests& requests) {
  if (notes.empty()) return;
  std::string text;
  for (const core::NoteRecord& note : notes) {
    // Lines start with "- ", so `text` is empty only before the first note: titles Milk and Eggs
    // give "- Milk", a line break and "- Eggs", with no break at the end.
    if (!text.empty()) text += '\n';
    text += "- " + core::note_title(note.body);
  }
  copy_text(requests, std::move(text));
  show_toast_key(state, "toast.copiedList", requests);
}

void copy_as_prompt(AppState& state, const std::vector<core::NoteRecord>& notes,
                    oskel::WindowRequests& requests) {
  if (notes.empty()) return;
  copy_text(requests, core::merged_notes_text(notes));
  show_toast_key(state, "toast.copiedPrompt", requests);
}

void copy_selection(AppState& state, oskel::WindowRequests& requests) {
  save_edited_note(state);
  const std::vector<core::NoteRecord> records = selected_note_records(state);
  if (records.size() >= 2) {
    copy_as_list(state, records, requests);
    return;
  }
  copy_selected_note(state, "text", requests);
}

void copy_text_with_toast(AppState& state, std::string text, oskel::WindowRequests& requests) {
  copy_text(requests, std::move(text));
  show_toast_key(state, "toast.copied", requests);
}

void merge_records(AppState& state, const std::vector<core::NoteRecord>& notes,
                   const std::optional<std::string>& section, oskel::WindowRequests& requests) {
  if (notes.size() < 2) return;
  save_edited_note(state);
  std::vector<std::string> ids;
  for (const core::NoteRecord& note : notes) ids.push_back(note.note.id);
  auto merged = core::merge_notes(state.vault, ids, section);
  // The result has two layers: an error reloads the list and shows a toast, while a success
  // without a note ends silently, with the marks kept.
  if (!merged) {
    reload_notes(state);
    show_toast_key(state, "toast.failed", requests);
    return;
  }
  if (!*merged) return;
  state.marked_ids.clear();
  reload_notes(state);
  // Selected only after the reload: set_note_list can clear a selected id that the list lacks.
  state.selected_id.reset();
  select_note(state, (*merged)->note.id);
  set_undo(
      state,
      Undo{i18n::i18n_translate(state.language, "toast.merged"), notes, {(*merged)->note.id}, {}},
      requests);
}

void send_to_agent(AppState& state, std::string_view agent_id, oskel::WindowRequests& requests) {
  save_edited_note(state);
  const std::vector<core::NoteRecord> records = selected_note_records(state);
  const std::optional<core::AgentTarget> agent = core::agent_target_by_id(agent_id);
  if (!agent) return;
  const std::string prompt = core::agent_prompt_text(records);
  const bool fits = core::agent_prompt_fits(*agent, prompt);
  // Copied whether or not it fits, so the text can still be pasted when the app opens without it
  // or not at all.
  copy_text(requests, prompt);
  bool opened = false;
  if (fits) {
    // The link goes to the desktop opener as one argument, never through a
    // shell: the prompt is the user's text.
    const std::optional<std::string> link = core::agent_link(*agent, prompt);
    opened = link && shell::open_path(*link).has_value();
  } else if (auto app = shell::scheme_handler_app(agent->scheme)) {
    // Too long for a link: the app is opened bare and the prompt waits on the clipboard. With no
    // handler for the scheme, `opened` stays false.
    opened = shell::launch_desktop_app(*app).has_value();
  }
  // Remembered even when opening failed; send_to_preferred_agent bases its next choice on it.
  state.settings.send_target = std::string(agent->id);
  persist_settings(state);
  // The first match wins: a failure hides the other two, an agent without a link gets sendOpened
  // even for a prompt that is too long, and a link opened with the full prompt shows no toast.
  if (!opened)
    toast_named(state, "toast.sendFailed", agent->name, requests);
  else if (!agent->link)
    toast_named(state, "toast.sendOpened", agent->name, requests);
  else if (!fits)
    toast_named(state, "toast.sendTooLong", agent->name, requests);
}

void send_to_preferred_agent(AppState& state, oskel::WindowRequests& requests, bool fresh) {
  std::vector<core::AgentTarget> installed;
  if (fresh && state.services)
    installed = shell::detect_agent_targets();
  else
    installed = cached_agent_targets(state);
  const std::optional<core::AgentTarget> target =
      core::preferred_agent_target(installed, state.settings.send_target);
  if (!target) {
    show_toast_key(state, "toast.sendNone", requests);
    return;
  }
  send_to_agent(state, target->id, requests);
}

}  // namespace kiv::app
