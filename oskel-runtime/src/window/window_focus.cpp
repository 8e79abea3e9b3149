#include "oskel-runtime/window_focus.h"

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/modifier_tracking.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/pointer_routing.h"

namespace oskel {

void window_focus_changed(WindowRuntimeCore& runtime, bool focused) {
  WindowHub& hub = runtime.hub;
  if (focused) hub.focus_loss_handled = false;
  const bool repeated = hub.recorded_focus == focused;
  if (repeated && focused) return;
  if (!repeated) {
    if (focused && hub.recorded_focus == false) hub.hover_enter_suppressed = false;
    hub.recorded_focus = focused;
    if (hub.focus_hook) {
      WindowRequests requests = window_requests_new(runtime);
      hub.focus_hook(runtime, focused, requests);
      apply_handler_requests(runtime, requests);
      merge_window_requests(runtime.requests, std::move(requests));
      runtime.tree.dirty = 1;
    }
    if (!focused) {
      // A held press or drag ends with the focus before anything hears of
      // the loss; a focus target the window remembered is not taken up
      // again.
      pointer_cancel(runtime);
      runtime.focus.last_focused_path.reset();
    }
    // Only a root (or the playground's stage) that listens hears the change;
    // before the first commit, or with a commit pending, the next tree may
    // listen.
    const uint32_t root = playground_stage_node(runtime).value_or(0);
    const bool root_listens = root < runtime.tree.nodes.size() && runtime.tree.nodes[root].props &&
                              runtime.tree.nodes[root].props->on_window_focus;
    if (root_listens || runtime.tree.commit_serial == 0 || runtime.tree.dirty) {
      push_input_record(runtime.pending_input, input::WindowFocus{focused});
    }
    if (focused) return;
    if (!hub.focus_loss_handled) {
      hub.focus_loss_handled = true;
      store_modifier_state(runtime, KeySignal::cleared());
      input::KeyEvent reset;  // every key up: releases and the key pair forgotten
      reset.signal = KeySignal::cleared();
      push_input_record(runtime.pending_input, std::move(reset));
    }
    // Delayed reports not yet due are dropped, and what a delayed report
    // said was hovered hears the leave now; the rest of hover ends with the
    // pointer below.
    runtime.pointer.pending_hover_changes.clear();
    std::vector<std::string> reported = std::move(runtime.pointer.reported_hover_keys);
    runtime.pointer.reported_hover_keys.clear();
    hub.hover_enter_suppressed = true;
    for (std::string& key : reported) {
      push_input_record(runtime.pending_input, input::HoverChange{std::move(key), false});
    }
  }
  // Every loss: the pointer's held elements go, a pinch or rotation still
  // queued mid-way ends with the focus, and a click or scroll after the
  // focus comes back starts afresh (unless a queued gesture may still
  // continue the count).
  runtime.pointer.interaction_keys = {};
  for (InputRecord& record : runtime.pending_input) {
    if (auto* gesture = std::get_if<input::Gesture>(&record.payload))
      gesture->event.phase = GesturePhase::ended;
  }
  restart_click_count(runtime);
}

}  // namespace oskel
