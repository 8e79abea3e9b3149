/*
 * Drives the loop both backends share: an iteration delivers queued events, server input, user
 * events and redraws, then waits as control flow and leftover work allow. Handlers may queue more
 * at any step, so a queue is swapped out before it is walked. Exit and connection errors meet in
 * one ending that still tells the handler.
 */
#include "backend_loop.h"

#include <utility>

namespace kiv::window::detail {

void BackendLoop::deliver_pending(LoopHandler& handler) {
  while (!m_queues.pending_events.empty()) {
    auto events = std::exchange(m_queues.pending_events, {});
    for (auto& [window, data] : events) {
      if (!window_alive(window)) continue;  // the handler dropped the window
      handler.window_event(*this, window, data);
    }
  }
}

void BackendLoop::deliver_redraws(LoopHandler& handler) {
  // A single pass: a redraw requested while drawing goes to the emptied queue for the next
  // iteration, so repeated requests cannot trap the loop here.
  auto windows = std::exchange(m_queues.redraw_requests, {});
  for (WindowId id : windows)
    if (take_redraw_flag(id)) deliver(handler, id, RedrawRequested{});
}

Result<void> BackendLoop::run(LoopHandler& handler) {
  if (m_ran) return fail(ErrorKind::invalid_input, "the event loop has already run");
  m_ran = true;
  StartCause cause = StartCause::init;
  Result<void> outcome;
  while (true) {
    handler.new_iteration(*this, cause);
    if (cause == StartCause::init) handler.resumed(*this);
    deliver_pending(handler);
    dispatch(handler);
    // A connection lost while reading leaves nothing to draw on: the
    // handler hears the loop end, without a redraw on a dead display.
    if (auto alive = check_connection(); !alive) {
      outcome = std::unexpected(alive.error());
      break;
    }
    for (auto& event : m_channel->take()) handler.user_event(*this, event);
    deliver_pending(handler);
    deliver_redraws(handler);
    handler.about_to_wait(*this);
    // An exit requested earlier in the iteration takes effect only here, after its redraws.
    if (m_exit) break;
    if (auto alive = check_connection(); !alive) {
      outcome = std::unexpected(alive.error());
      break;
    }

    ControlFlow flow = m_flow;
    // Counts work queued after the deliveries above, such as a redraw requested in about_to_wait.
    bool work_ready = flow.kind == ControlFlow::Kind::poll || work_pending() || input_waiting();
    int timeout_ms = wait_timeout_ms(flow, next_wakeup(), work_ready, LoopClock::now());
    if (auto waited = wait(timeout_ms); !waited) {
      outcome = std::unexpected(waited.error());
      break;
    }
    cause = start_cause(flow, LoopClock::now());
  }
  handler.loop_exiting(*this);
  m_channel->close();
  flush();
  return outcome;
}

}  // namespace kiv::window::detail
