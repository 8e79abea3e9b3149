#include "oskel-runtime/window_focus.h"

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/wheel_sequence.h"

namespace oskel {

void window_focus_changed(WindowRuntimeCore& runtime, bool focused) {
  WindowHub& hub = runtime.hub;
  if (focused) hub.focus_loss_handled = false;
  const bool repeated = hub.recorded_focus == focused;
  if (repeated && focused) return;
  if (!repeated) {
    if (focused && hub.recorded_focus == false) hub.hover_suspended = false;
    hub.recorded_focus = focused;
    if (hub.focus_hook) {
      WindowRequests requests = window_requests_new(runtime);
      hub.focus_hook(runtime, focused, requests);
      apply_handler_requests(runtime, requests);
      merge_window_requests(runtime.requests, std::move(requests));
      runtime.tree.dirty = 1;
    }
    // Only a root that listens hears the change; before the first commit,
    // or with a commit pending, the root of the next tree may listen.
    const bool root_listens = !runtime.tree.nodes.empty() && runtime.tree.nodes[0].props &&
                              runtime.tree.nodes[0].props->on_window_focus;
    if (root_listens || runtime.tree.commit_serial == 0 || runtime.tree.dirty) {
      push_input_record(runtime.pending_input, input::WindowFocus{focused});
    }
    if (focused) return;
    if (!hub.focus_loss_handled) {
      hub.focus_loss_handled = true;
      runtime.keys.modifiers = {};
      input::KeyEvent reset;  // every key up: releases and the key pair forgotten
      reset.signal = KeySignal::cleared();
      push_input_record(runtime.pending_input, std::move(reset));
    }
    // Everything hovered hears that the pointer left, in hover order.
    std::vector<std::string> hovered = std::move(hub.hovered_keys);
    hub.hovered_keys.clear();
    hub.hover_suspended = true;
    for (std::string& key : hovered) {
      push_input_record(runtime.pending_input, input::HoverChange{std::move(key), false});
    }
    // A held press or drag ends with the focus, and so does a wheel
    // sequence.
    pointer_cancel(runtime);
    end_wheel_sequence(runtime);
  }
  // Every loss: the pointer's held elements go.
  runtime.pointer.interaction_keys = {};
}

}  // namespace oskel
