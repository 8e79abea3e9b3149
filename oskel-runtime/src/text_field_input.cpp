// Text that reaches a text box other than as keys: input-method composition
// and commits, and pasted clipboard content.

#include "base/secret_string.h"
#include "key_steps.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"

namespace oskel {

namespace {

// Runs `edit` on the focused field's model with the binding's flags applied,
// then notifies a change and marks the frame. False without a focused field.
template <class F>
bool edit_focused(WindowRuntimeCore& runtime, WindowRequests& requests, F edit) {
  // The helper works on the model that the binding's accessor returns, and `edit` sees it only
  // after line mode and secrecy are set.
  const auto field = focused_text_field(runtime);
  if (!field) return false;
  // Sharing ownership keeps the binding alive through the accessor and on_change, even if the node
  // drops it meanwhile.
  std::shared_ptr<const EditBinding> binding = runtime.nodes[*field].edit_binding;
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, {}, {}, &cx};
  EditModel& model = binding->accessor(access);
  model.line_mode = static_cast<uint8_t>(binding->single_line ? EditLineMode::single_line
                                                              : EditLineMode::multi_line);
  // The flag is only raised here: a binding that is not secure leaves a model that already is as
  // it stands.
  if (binding->snapshot.secure && !model.secure) edit_set_secure(model, true);
  std::string before;
  if (binding->on_change) before = model.text;
  edit(model);
  // An edit that leaves the text as it was, such as a pure caret move, does not call on_change.
  const bool changed = binding->on_change && model.text != before;
  // The copy may hold a secure field's text, so it is wiped before the handler runs.
  kiv::wipe_string(before);
  if (changed) binding->on_change(access, cx);
  requests.frame_flag_a = !binding->transient_changes;
  return true;
}

// Sub-kinds 0 and 1 are both preedit, but only 1 brings a cursor. The text leaves its secret
// wrapper as a plain string here, so the caller has to wipe it.
EditImeEvent ime_event_of(input::KeyEdit& record) {
  EditImeEvent event;
  switch (record.event.sub_kind) {
    case 0:
    case 1:
      event.kind = EditImeEvent::Kind::preedit;
      break;
    case 2:
      event.kind = EditImeEvent::Kind::commit;
      break;
    case 3:
      event.kind = EditImeEvent::Kind::enabled;
      break;
    default:
      event.kind = EditImeEvent::Kind::disabled;
      break;
  }
  event.text = std::string(record.event.text.reveal());
  if (record.event.sub_kind == 1) event.cursor = record.event.cursor;
  return event;
}

}  // namespace

bool apply_text_input_record(WindowRuntimeCore& runtime, InputRecord& record,
                             WindowRequests& frame) {
  WindowRequests requests = window_requests_new(runtime);
  bool handled = false;
  if (auto* edit = std::get_if<input::KeyEdit>(&record.payload)) {
    EditImeEvent event = ime_event_of(*edit);
    // Read before the edit, because a commit may end the composition that this test looks for.
    const bool carries_text = composition_active(runtime) || !event.text.empty();
    handled =
        edit_focused(runtime, requests, [&](EditModel& model) { edit_apply_ime(model, event); });
    kiv::wipe_string(event.text);
    edit->event.text.clear();
    // Needs both a field that took the event and text or a running composition; a bare enabled
    // event sets nothing.
    if (handled && carries_text) runtime.keys.swallow_next = true;
  } else if (auto* paste = std::get_if<input::Paste>(&record.payload)) {
    const ClipboardContent& content = paste->content;
    // HTML goes only into a rich model that is not secure. Elsewhere the plain text is inserted,
    // and a clipboard with HTML but empty text leaves the model alone, though the paste still
    // counts as handled.
    handled = edit_focused(runtime, requests, [&](EditModel& model) {
      if (content.html && model.rich && !model.secure)
        edit_paste(model, *content.html, content.text.reveal(), false);
      else if (!content.text.empty() || !content.html)
        edit_insert_text(model, content.text.reveal());
    });
    if (handled && runtime.hub.trace.active()) trace_input_line(runtime.hub.trace, "paste field");
    paste->content.text.clear();
  }
  merge_window_requests(frame, std::move(requests));
  return handled;
}

}  // namespace oskel
