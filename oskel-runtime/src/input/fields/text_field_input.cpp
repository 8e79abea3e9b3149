// Text that reaches a text box other than as keys: input-method composition
// and commits, and pasted clipboard content.

#include "base/secret_string.h"
#include "input/fields/text_stamp.h"
#include "input/focus/field_focus.h"
#include "input/held_actions.h"
#include "input/keys/key_steps.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"

namespace oskel {

namespace {

// Runs `edit` on the focused field's model with the binding's flags applied,
// then notifies a change and marks the frame. False without a focused field.
template <class F>
bool edit_focused(WindowRuntimeCore& runtime, WindowRequests& requests, F edit) {
  const std::shared_ptr<const EditBinding> binding = focused_field_binding(runtime);
  if (!binding) return false;
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  EditModel& model = binding->accessor(access);
  model.set_line_mode(binding->single_line ? EditLineMode::single_line : EditLineMode::multi_line);
  if (binding->snapshot.secure && !model.secure) edit_set_secure(model, true);
  if (binding->reveal_mode != EditBinding::kRevealUnchanged) model.revealed = binding->reveal_mode;
  const EditTextStamp before(model);
  edit(model);
  const bool changed = binding->on_change && !before.still(model);
  if (changed) binding->on_change(access, cx);
  requests.frame_flag_a = !binding->transient_changes;
  runtime.keys.text_input_changed = true;
  return true;
}

// The window's hook takes what the input method sends while its own
// composition runs, every switch on or off, and everything when no text
// field has focus.
bool ime_goes_to_hook(const WindowRuntimeCore& runtime, const KeyEditEvent& event) {
  if (runtime.keys.input_method_hook && runtime.keys.hook_composition) return true;
  return event.kind() == ImeEditKind::enabled || event.kind() == ImeEditKind::disabled ||
         !focused_field_binding(runtime);
}

bool offer_to_hook(WindowRuntimeCore& runtime, const KeyEditEvent& event,
                   WindowRequests& requests) {
  KeyState& k = runtime.keys;
  if (!k.input_method_hook) return false;
  if (event.preedit()) k.hook_composition = !event.text.reveal().empty();
  if (event.kind() == ImeEditKind::commit) k.hook_composition = false;
  InputMethodHook held = k.input_method_hook;  // the hook may replace itself
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  if (held(access, event, requests)) return true;
  requests.dispatch_flag = false;
  return false;
}

EditImeEvent ime_event_of(input::KeyEdit& record) {
  EditImeEvent event;
  switch (record.event.kind()) {
    case ImeEditKind::preedit:
    case ImeEditKind::preedit_with_cursor:
      event.kind = EditImeEvent::Kind::preedit;
      break;
    case ImeEditKind::commit:
      event.kind = EditImeEvent::Kind::commit;
      break;
    case ImeEditKind::enabled:
      event.kind = EditImeEvent::Kind::enabled;
      break;
    default:
      event.kind = EditImeEvent::Kind::disabled;
      break;
  }
  event.text = std::string(record.event.text.reveal());
  if (record.event.kind() == ImeEditKind::preedit_with_cursor) event.cursor = record.event.cursor;
  return event;
}

// The element whose paste handler takes pastes while no text box has focus:
// the open modal scope's root, else the playground's stage standing in for
// the window, else the window's root.
std::optional<uint32_t> paste_root(const WindowRuntimeCore& runtime) {
  const uint32_t root = runtime.focus.modal_scope_start
                            ? *runtime.focus.modal_scope_start
                            : playground_stage_node(runtime).value_or(0);
  if (root >= runtime.tree.nodes.size() || runtime.tree.nodes[root].taken) return std::nullopt;
  return root;
}

bool apply_paste(WindowRuntimeCore& runtime, input::Paste& paste, WindowRequests& requests) {
  // Pasted where the user no longer is: dropped.
  if (paste.captured_focus && action_focus_changed(runtime, *paste.captured_focus)) return false;
  const ClipboardContent& content = paste.content;
  const PastedContent offered{content.text.reveal(), content.html ? &*content.html : nullptr,
                              content.files, content.image};
  if (const std::shared_ptr<const EditBinding> binding = focused_field_binding(runtime)) {
    const bool edited = edit_focused(runtime, requests, [&](EditModel& model) {
      if (binding->on_paste) {
        // The field's own paste handler may take the content instead.
        HandlerContext cx{&requests};
        StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
        PasteHandler held = binding->on_paste;
        if (held(access, cx, offered)) return;
        requests.dispatch_flag = false;
      }
      if (content.html && model.rich && !model.secure)
        edit_paste(model, *content.html, content.text.reveal(), content.own_copy);
      else if (!content.text.empty() || (!content.html && content.files.empty() && !content.image))
        // An image or a file list alone is not text: the selection stays.
        edit_insert_text(model, content.text.reveal());
    });
    if (edited && runtime.hub.trace.active()) trace_input_line(runtime.hub.trace, "paste field");
    return edited;
  }
  const auto root = paste_root(runtime);
  if (!root || !runtime.tree.nodes[*root].props || !runtime.tree.nodes[*root].props->on_paste)
    return false;
  PasteHandler held = runtime.tree.nodes[*root].props->on_paste;
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  if (!held(access, cx, offered)) return false;
  if (runtime.hub.trace.active()) trace_input_line(runtime.hub.trace, "paste window");
  return true;
}

}  // namespace

bool has_paste_target(const WindowRuntimeCore& runtime) {
  if (focused_field_binding(runtime)) return true;
  const auto root = paste_root(runtime);
  return root && runtime.tree.nodes[*root].props && runtime.tree.nodes[*root].props->on_paste;
}

bool has_focus_target(const WindowRuntimeCore& runtime) {
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  return focused && node_by_key(runtime, *focused).has_value();
}

bool apply_text_input_record(WindowRuntimeCore& runtime, InputRecord& record,
                             WindowRequests& frame) {
  WindowRequests requests = window_requests_new(runtime);
  bool handled = false;
  if (auto* edit = std::get_if<input::KeyEdit>(&record.payload)) {
    const bool carries_text = composition_active(runtime) || !edit->event.text.reveal().empty();
    if (ime_goes_to_hook(runtime, edit->event)) {
      handled = offer_to_hook(runtime, edit->event, requests);
    } else {
      // Typed text ends a run of presses: the next press counts from one.
      if (focused_field_binding(runtime)) runtime.pointer.edit_last_press.reset();
      EditImeEvent event = ime_event_of(*edit);
      handled =
          edit_focused(runtime, requests, [&](EditModel& model) { edit_apply_ime(model, event); });
      kiv::wipe_string(event.text);
    }
    edit->event.text.clear();
    if (handled && carries_text) runtime.keys.swallow_next = true;
  } else if (auto* paste = std::get_if<input::Paste>(&record.payload)) {
    handled = apply_paste(runtime, *paste, requests);
    paste->content.text.clear();
  }
  merge_window_requests(frame, std::move(requests));
  return handled;
}

}  // namespace oskel
