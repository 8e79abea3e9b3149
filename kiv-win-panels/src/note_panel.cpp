/*
 * Keeps the state of a note editor window from opening until the note is saved or dismissed.
 * Opening starts a new generation and brings back unsaved text; submitting hands the trimmed text
 * to the host, and the outcome comes back through note_save_result. A saved note, a blank submit
 * and a lost focus end in the same dismissal. Delayed focus checks sleep on detached threads,
 * reach the state only through a message posted to the window, and carry the generation as a token
 * that shows whether they are stale.
 */
#include "kiv-win-panels/note_panel.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::panels {

// The floor applies to displays less than about 267 high: 1000 gives 180, while 200 would give 36
// and yields 48.
float note_panel_offset(float display_height) {
  return std::max(0.18f * display_height, 48.0f);
}

NotePanelState note_panel_init(NotePanelInitParts parts) {
  NotePanelState state;
  state.host = std::move(parts.host);
  state.window = std::move(parts.window);
  state.activate = std::move(parts.activate);
  return state;
}

void note_panel_reset(NotePanelState& state, std::optional<os::WindowIdentity> context,
                      NoteClock::time_point now) {
  // Outdates a focus check still waiting from an earlier opening, which could otherwise close this
  // one.
  ++state.generation;
  state.context = std::move(context);
  state.open = true;
  // A save still pending from before must not block a submit in this opening.
  state.saving = false;
  // A text left when the panel closed unsaved comes back, caret at its end.
  oskel::EditModel fresh = oskel::edit_model_from_str(state.editor.text);
  fresh.set_line_mode(oskel::EditLineMode::multi_line);
  fresh.focused = true;
  oskel::edit_set_selection(fresh, fresh.text.size(), fresh.text.size());
  state.editor = std::move(fresh);
  state.focus_requested = true;
  state.grace_until = now + kNoteFocusGrace;
}

void note_panel_submit(NotePanelState& state) {
  // One save at a time: sent_text holds a single text, so a second submit would replace what the
  // pending result is compared with.
  if (state.saving) return;
  const std::string_view trimmed = unicode::trim(state.editor.text, unicode::is_white_space);
  if (trimmed.empty()) return note_panel_dismiss(state);
  state.saving = true;
  state.sent_text = std::string(trimmed);
  core::NewNote note;
  note.body = std::string(trimmed);
  note.source = "note";
  if (state.host) state.host->add_note(std::move(note));
}

void note_save_result(NotePanelState& state, bool saved) {
  state.saving = false;
  std::string sent = std::exchange(state.sent_text, std::string{});
  // The field is trimmed here because sent_text was: " milk " in the editor still matches a sent
  // "milk".
  const bool same_text = unicode::trim(state.editor.text, unicode::is_white_space) == sent;
  if (saved) {
    // A new text typed after a reopening is another note: it stays.
    if (!same_text) return;
    oskel::edit_model_clear(state.editor);
    return note_panel_dismiss(state);
  }
  state.failed = true;
  // After a failure the sent text returns only into an empty field, so newer typing is not
  // overwritten. The model is built afresh, hence line mode and focus are carried over by hand.
  if (state.editor.text.empty() && !sent.empty()) {
    const std::uint8_t mode = state.editor.line_mode;
    const bool focused = state.editor.focused;
    state.editor = oskel::edit_model_from_str(sent);
    state.editor.line_mode = mode;
    state.editor.focused = focused;
  }
}

void note_panel_dismiss(NotePanelState& state) {
  // A save can succeed after the panel was closed; the host is then not notified again.
  const bool was_open = state.open;
  state.open = false;
  ++state.generation;
  // The typed text stays for the next opening: only a saved note or a
  // blank field is let go.
  if (unicode::trim(state.editor.text, unicode::is_white_space).empty())
    oskel::edit_model_clear(state.editor);
  state.editor.focused = false;
  if (state.window) {
    state.window->hide();
    state.window->set_shown(false);
  }
  if (!was_open) return;
  if (state.host) state.host->notify_hidden();
  // Taking the context out of the state lets each opening activate its window at most once.
  auto context = std::exchange(state.context, std::nullopt);
  if (context && state.activate)
    std::thread([activate = state.activate, window = std::move(*context)] {
      (*activate)(window);
    }).detach();
}

void note_dismiss_if_unfocused(NotePanelState& state, std::uint64_t token) {
  if (state.generation == token && state.open && !state.focused) note_panel_dismiss(state);
}

void note_panel_focus_changed(NotePanelState& state, bool focused, NoteClock::time_point now) {
  state.focused = focused;
  if (focused || !state.open) return;
  if (now >= state.grace_until) return note_panel_dismiss(state);
  if (!state.window) return;
  // Focus lost during the grace period is judged later: with 200 ms left, the thread sleeps 200 ms
  // plus kNoteFocusRecheck, and the panel closes only if focus has not returned.
  std::thread([window = state.window, delay = state.grace_until - now + kNoteFocusRecheck,
               token = state.generation] {
    std::this_thread::sleep_for(delay);  // resumes with the time left after a signal
    oskel::post_to_window<oskel::RuntimeFrames<NotePanelState>>(
        *window, [token](NotePanelState& s) { note_dismiss_if_unfocused(s, token); });
  }).detach();
}

void note_panel_text_changed(NotePanelState& state) {
  state.failed = false;
}

void note_panel_scene_empty(NotePanelState& state) {
  note_panel_reset(state, std::nullopt);
}

void note_panel_scene_typed(NotePanelState& state) {
  note_panel_reset(state, std::nullopt);
  const bool focused = state.editor.focused;
  const std::uint8_t mode = state.editor.line_mode;
  state.editor = oskel::edit_model_from_str(
      "Ask Sam about the quarterly figures before the review\nBook a room for Thursday");
  state.editor.focused = focused;
  state.editor.line_mode = mode;
}

}  // namespace kiv::panels
