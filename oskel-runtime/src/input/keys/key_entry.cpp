#include "oskel-runtime/key_entry.h"

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/pointer_routing.h"

namespace oskel {

namespace {

// Applies one key record now, as the frame would, and keeps what its
// handlers asked for the next frame.
bool dispatch_now(WindowRuntimeCore& runtime, input::KeyEvent event) {
  InputRecord record{std::move(event), current_input_time()};
  WindowRequests requests = window_requests_new(runtime);
  const bool handled = apply_key_record(runtime, record, requests);
  apply_handler_requests(runtime, requests);
  merge_window_requests(runtime.requests, std::move(requests));
  if (handled) {
    runtime.frame.input_commit_pending = true;
    runtime.frame.needs_frame = true;
  }
  return handled;
}

// A key press, a release or a reset ends a drag selection: the selection
// stays as the drag left it and later motion no longer moves its end. An
// auto-repeat and a modifier change leave the drag going.
void end_drag_selection_for_key(WindowRuntimeCore& runtime, KeySignal signal) {
  const bool keeps = signal.form() == KeySignal::Form::modifiers_changed ||
                     (signal.form() == KeySignal::Form::key && signal.pressed() && signal.repeat());
  if (!keeps) runtime.selection.state.dragging = false;
}

bool end_press_on_escape(WindowRuntimeCore& runtime, bool escape) {
  if (!escape || !leave_pending_press(runtime)) return false;
  runtime.frame.needs_frame = true;
  return true;
}

}  // namespace

bool escape_ends_pointer_press(WindowRuntimeCore& runtime, KeySignal signal) {
  return end_press_on_escape(runtime, signal.form() == KeySignal::Form::key && signal.pressed() &&
                                          signal.code() == KeySignal::kEscapeCode);
}

bool escape_ends_pointer_press(WindowRuntimeCore& runtime, const KeyInput& key) {
  return end_press_on_escape(runtime, key.value.kind == KeyKind::escape);
}

bool keys_dispatch_at_once(const WindowRuntimeCore& runtime) {
  const FrameState& f = runtime.frame;
  return runtime.pending_input.empty() && runtime.tree.dirty == 0 && runtime.tree.relayout == 0 &&
         !f.input_commit_pending && f.commit_count > 0 && f.view && !f.dispatch;
}

bool key_event_entry(WindowRuntimeCore& runtime, input::KeyEvent event) {
  end_drag_selection_for_key(runtime, event.signal);
  if (event.signal.form() != KeySignal::Form::key || event.signal.pressed())
    drop_drag_out_image(runtime.pointer);
  if (escape_ends_pointer_press(runtime, event.signal)) return true;
  // A key a binding takes waits for the frame, so its callback acts on the
  // tree the frame commits.
  const bool bound = event.key && event.signal.pressed() &&
                     !matched_key_bindings(runtime.keys.key_bindings, *event.key).empty();
  if (bound || !keys_dispatch_at_once(runtime)) {
    // Behind other input the key's fate is not known yet; alone in the
    // queue it is as good as taken.
    const bool first_in_queue = runtime.pending_input.empty();
    handle_key_event(runtime, std::move(event));
    return first_in_queue;
  }
  return dispatch_now(runtime, std::move(event));
}

bool key_signal_entry(WindowRuntimeCore& runtime, KeySignal signal) {
  end_drag_selection_for_key(runtime, signal);
  if (signal.form() == KeySignal::Form::cleared ||
      (signal.form() == KeySignal::Form::key && signal.pressed()))
    drop_drag_out_image(runtime.pointer);
  if (escape_ends_pointer_press(runtime, signal)) return true;
  // A signal that presses or releases a tracked modifier key reaches key
  // handlers; those wait their turn like keys do.
  const auto [set, clear] = modifier_change_for_key(runtime.keys.modifier_keys, signal);
  const bool reaches_handlers = runtime.keys.modifier_keys.enabled && (set != 0 || clear != 0);
  if (reaches_handlers || !keys_dispatch_at_once(runtime)) {
    handle_key_signal(runtime, signal);
    return true;
  }
  input::KeyEvent event;
  event.signal = signal;
  return dispatch_now(runtime, std::move(event));
}

void host_key_entry(WindowRuntimeCore& runtime, HostKey key) {
  using Phase = HostKey::Phase;
  const bool repeat = key.phase == Phase::repeat;
  switch (key.phase) {
    case Phase::modifiers_changed:
      key_signal_entry(runtime, KeySignal::modifiers_changed(key.modifiers));
      return;
    case Phase::cleared:
      handle_key_signal(runtime, KeySignal::cleared());
      return;
    case Phase::release:
      // Its signal keeps the modifier state; the release itself takes the
      // one road of release records.
      if (key.code)
        key_signal_entry(runtime, KeySignal::key(key.modifiers, false, false, *key.code));
      if (key.key) queue_key_release(runtime, std::move(*key.key));
      return;
    case Phase::press:
    case Phase::repeat:
      break;
  }
  if (key.code) {
    input::KeyEvent record;
    record.text = std::move(key.text);
    record.key = std::move(key.key);
    record.character = key.character;
    record.signal = KeySignal::key(key.modifiers, true, repeat, *key.code);
    // An idle window hands the key to its handlers now; a busy one queues it.
    key_event_entry(runtime, std::move(record));
    return;
  }
  if (!key.key) return;
  if (repeat) {
    push_input_record(runtime.pending_input,
                      input::QueuedKey{.key = std::move(*key.key), .repeat = true});
    runtime.frame.needs_frame = true;
    return;
  }
  queue_key_input(runtime, std::move(*key.key), input::KeyRoute::window);
}

}  // namespace oskel
