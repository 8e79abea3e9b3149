#include "kiv-app/inbox_keys.h"

#include <algorithm>

#include "kiv-app/app_actions.h"
#include "kiv-app/background_notes.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-app/press_handlers.h"
#include "kiv-app/send_to_agent.h"
#include "kiv-app/toasts.h"
#include "kiv-app/visible_rows.h"
#include "kiv-core/attachments.h"
#include "kiv-keys/key_bindings.h"
#include "kiv-keys/key_input_event.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_model.h"

namespace kiv::app {

namespace {

using A = keys::KeyBindingAction;

std::string chord_of(const AppState& state, A action) {
  const auto found =
      state.settings.shortcuts.find(std::string(keys::key_binding_info(action).name));
  return found == state.settings.shortcuts.end() ? std::string() : found->second;
}

// Actions that move the list or its notes, and so are kept from firing
// while the user types somewhere.
bool list_action(A action) {
  switch (action) {
    case A::cheatsheet:
    case A::compose:
    case A::dismiss:
    case A::palette:
    case A::search:
    case A::settings:
    case A::toggle_view:
    case A::undo:
      return false;
    default:
      return true;
  }
}

void leave_note(AppState& state) {
  save_before_leaving(state);
  state.rename_editor.reset();
  state.pending_focus = 0;
  state.section_find.reset();
  state.selected_id.reset();
  state.note_editor.focused = false;
}

// Escape undoes the innermost thing first.
void dismiss(AppState& state, const std::optional<std::string>& focused_key,
             oskel::WindowRequests& requests) {
  if (focused_key == "search") {
    if (!state.search_field.text.empty())
      oskel::edit_model_clear(state.search_field);
    else
      requests.blur = true;
    return;
  }
  if (state.note_editor.focused) {
    save_edited_note(state);
    state.note_editor.focused = false;
    requests.blur = true;
    return;
  }
  if (focused_key && !(*focused_key == "section-chip" && !state.command_palette)) {
    requests.blur = true;
    return;
  }
  if (!focused_key && state.command_palette) {
    requests.blur = true;
    return;
  }
  if (state.rename_editor) {
    state.rename_editor.reset();
    state.pending_focus = 0;
  } else if (state.cheat_open) {
    state.cheat_open = false;
  } else if (!state.marked_ids.empty()) {
    state.marked_ids.clear();
  } else {
    deselect_note(state);
  }
}

// The selected note's first image goes to the annotate window.
void annotate_first_image(AppState& state) {
  if (!state.selected_id) return;
  for (const core::NoteRef& note : state.notes) {
    if (!note || note->note.id != *state.selected_id) continue;
    if (auto found = core::note_image_attachment(state.vault.root, *note))
      open_annotate_image(state, found->first, found->second);
    return;
  }
}

// The selected note can take the caret: it is listed and at most one note
// is marked.
bool can_edit_selected(const AppState& state) {
  if (!state.selected_id || state.marked_ids.size() >= 2) return false;
  return std::ranges::any_of(state.notes, [&](const core::NoteRef& note) {
    return note && note->note.id == *state.selected_id;
  });
}

// Whether the action took the key: an action that ran did, even when it
// found nothing to do; "edit" and "open" leave a key they cannot use to the
// window's other handling.
bool run_action(AppState& state, A action, const std::optional<std::string>& focused_key,
                oskel::WindowRequests& requests) {
  switch (action) {
    case A::cheatsheet:
      state.rename_editor.reset();
      state.pending_focus = 0;
      state.section_find.reset();
      state.cheat_open = !state.cheat_open;
      return true;
    case A::compose:
      close_palette(state);
      state.cheat_open = false;
      state.show_archive = false;
      leave_note(state);
      state.marked_ids.clear();
      if (state.renaming_section) {
        state.renaming_section.reset();
        oskel::edit_model_clear(state.composer);
      }
      state.focus_request = "composer";
      return true;
    case A::dismiss:
      dismiss(state, focused_key, requests);
      return true;
    case A::palette:
      open_palette(state);
      return true;
    case A::search:
      state.focus_request = "search";
      return true;
    case A::settings:
      if (state.services) open_settings(state);
      return true;
    case A::toggle_view:
      state.show_archive = !state.show_archive;
      leave_note(state);
      return true;
    case A::edit:
      if (!can_edit_selected(state)) return false;
      state.note_editor.focused = true;
      state.focus_request = "memo";
      return true;
    case A::open:
      if (state.selected_id) return false;
      move_focus(state, 1, false);
      return true;
    case A::send:
      send_to_preferred_agent(state, requests, true);
      return true;
    case A::delete_note:
      run_list_action(state, action, requests);
      return true;
    case A::copy:
      save_edited_note(state);
      copy_selection(state, requests);
      return true;
    case A::annotate:
      annotate_first_image(state);
      return true;
    default:
      // The rest act on the selected notes: the open note's pending edit
      // is written first so the action sees it.
      save_edited_note(state);
      run_list_action(state, action, requests);
      return true;
  }
}

// The action runs unless what has focus keeps the key from it.
bool run_bound_action(AppState& state, A action, const std::optional<std::string>& focused_key,
                      oskel::WindowRequests& requests) {
  // The editor counts as focused by its flag (a press on its area) or by
  // holding the window's focus.
  const bool editing = state.note_editor.focused || focused_key == "memo";
  const bool focused = focused_key.has_value() || editing;
  if (focused && action != A::dismiss &&
      !keys::binding_works_in_text_fields(chord_of(state, action)))
    return false;
  if (action == A::undo && editing) return false;
  const bool busy = editing || state.command_palette || focused_key.has_value() || state.cheat_open;
  if (list_action(action) && busy) return false;
  return run_action(state, action, focused_key, requests);
}

oskel::WindowRequests& requests_of(const oskel::StateAccess& access,
                                   oskel::WindowRequests& scratch) {
  return access.context && access.context->requests ? *access.context->requests : scratch;
}

}  // namespace

bool handle_inbox_key(AppState& state, const oskel::KeyInput& key,
                      const std::optional<std::string>& focused_key,
                      oskel::WindowRequests& requests) {
  const std::optional<keys::BindingKeyEvent> event = keys::binding_key_event(key);
  if (!event || event->key.empty()) return false;
  const std::optional<A> action = keys::binding_action_for_event(state.settings.shortcuts, *event);
  return action && run_bound_action(state, *action, focused_key, requests);
}

bool main_window_key(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  AppState& state = oskel::resolve_state<AppState>(access);
  if (key.value.kind == oskel::KeyKind::modifier) return false;
  oskel::WindowRequests scratch;
  oskel::WindowRequests& requests = requests_of(access, scratch);
  return handle_inbox_key(state, key, requests.focused_item_key, requests);
}

std::vector<oskel::KeyBinding> main_window_key_bindings(const core::Settings& settings,
                                                        const oskel::WindowRuntimeCore& runtime) {
  std::vector<oskel::KeyBinding> bindings;
  bindings.reserve(keys::kKeyBindingActionCount);
  for (const keys::KeyBindingInfo& info : keys::key_binding_table()) {
    const A action = info.action;
    auto pressed_by = [&settings, action](const oskel::KeyInput& key) {
      const std::optional<keys::BindingKeyEvent> event = keys::binding_key_event(key);
      return event && !event->key.empty() &&
             keys::binding_action_matches(settings.shortcuts, action, *event);
    };
    auto callback = [&runtime, action](const oskel::StateAccess& access, const oskel::KeyInput&) {
      // Enter, the arrows and the letters belong to the field being typed
      // in; what it leaves reaches the window's key handler after it.
      if (oskel::focused_text_field(runtime)) return false;
      // Inside the playground the stage's story has the keys first; the
      // window's own handler still hears what the playground leaves.
      if (runtime.tooling.playground_keys) return false;
      oskel::WindowRequests scratch;
      oskel::WindowRequests& requests = requests_of(access, scratch);
      return run_bound_action(oskel::resolve_state<AppState>(access), action,
                              requests.focused_item_key, requests);
    };
    bindings.push_back({std::move(pressed_by), oskel::KeyHandler(std::move(callback))});
  }
  return bindings;
}

oskel::KeyHandler app_key_handler(AppKeyAction action) {
  return oskel::KeyHandler([action](const oskel::StateAccess& access, const oskel::KeyInput& key) {
    AppState& state = oskel::resolve_state<AppState>(access);
    oskel::WindowRequests scratch;
    return action(state, key,
                  access.context && access.context->requests ? *access.context->requests : scratch);
  });
}

void run_palette_command(AppState& state, std::string_view id, oskel::WindowRequests& requests) {
  close_palette(state);
  if (id == "undo") {
    undo_last(state, requests);
  } else if (id == "draw") {
    if (state.services) open_draw_window(state.services->draw_window);
  } else if (id == "voice") {
    run_launch_command(state, {os::LaunchKind::voice_note, 3});
  } else if (id == "dictate") {
    run_launch_command(state, {os::LaunchKind::dictate, 3});
  } else if (id == "annotate") {
    run_launch_command(state, {os::LaunchKind::annotate, 3});
  } else if (id == "merge") {
    save_edited_note(state);
    merge_records(state, selected_note_records(state), std::nullopt, requests);
  } else if (id == "copy-list") {
    copy_as_list(state, selected_note_records(state), requests);
  } else if (id == "copy-prompt") {
    copy_as_prompt(state, selected_note_records(state), requests);
  } else if (id == "settings") {
    if (state.services) open_settings(state);
  } else if (id == "open-vault") {
    open_link(state, state.vault.root.string());
  } else if (id == "summarize") {
    summarize_selected_note(state, requests);
  } else if (id == "stop-summarizing") {
    stop_summarizing(state);
  } else if (id == "transcribe-file") {
    choose_file_to_transcribe(state, requests);
  } else if (id == "stop-transcribing") {
    stop_transcribing(state);
  } else if (id == "cheatsheet") {
    state.cheat_open = true;
  } else if (id == "select-all") {
    state.marked_ids = visible_note_ids(state);
  } else if (id.starts_with("send:")) {
    send_to_agent(state, id.substr(5), requests);
  } else if (id.starts_with("kiv:")) {
    const std::string note_id(id.substr(4));
    bool archived = false;
    for (const core::NoteRef& note : state.notes)
      if (note && note->note.id == note_id) {
        archived = note->note.archived;
        break;
      }
    state.show_archive = archived;
    oskel::edit_model_clear(state.search_field);
    select_note(state, note_id);
  }
}

bool apply_focus_request(oskel::WindowRuntimeCore& runtime, AppState& state) {
  if (!state.focus_request) return false;
  for (const oskel::RetainedNode& node : runtime.tree.nodes) {
    if (node.taken || node.key != state.focus_request) continue;
    oskel::focus_element(runtime, node.path);
    runtime.tree.dirty = 1;
    state.focus_request.reset();
    state.focus_request_misses = 0;
    return true;
  }
  // The element may come with the next commit; one that never comes is
  // forgotten rather than taking focus much later.
  if (++state.focus_request_misses > 2) {
    state.focus_request.reset();
    state.focus_request_misses = 0;
    return false;
  }
  return true;
}

}  // namespace kiv::app
