#include "oskel-app/app_wake.h"

#include "oskel-app/wake_event.h"

namespace oskel {

std::optional<std::size_t> window_to_activate(
    const std::vector<std::optional<WakeWindowState>>& windows) {
  for (const auto& w : windows) {
    if (w && w->visible && w->shown) return std::nullopt;
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i] && windows[i]->visible && windows[i]->minimized) return i;
  }
  std::optional<std::size_t> latest;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto& w = windows[i];
    if (!w || !w->visible || !w->last_active) continue;
    if (!latest || *w->last_active >= *windows[*latest]->last_active) latest = i;
  }
  if (latest) return latest;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i] && windows[i]->visible && windows[i]->keeps_loop_alive) return i;
  }
  return std::nullopt;
}

WakeWindowState wake_window_state(const HostState& state) {
  WakeWindowState out;
  out.visible = state.open;
  out.shown = state.open && state.visible;
  out.minimized = state.minimised;
  out.last_active = state.focus_stamp;
  out.keeps_loop_alive = state.keeps_app_running;
  return out;
}

void send_app_wake(const kiv::window::EventProxy& proxy) {
  (void)proxy.send_value(WakeEvent{WakeKind::app, 0, {}});
}

WindowWakeCallbacks window_wake_callbacks(kiv::window::EventProxy proxy, std::uint64_t window) {
  // A send after the loop ended gives the event back; it is dropped.
  auto send = [proxy, window](WakeKind kind) {
    return [proxy, window, kind] { (void)proxy.send_value(WakeEvent{kind, window, {}}); };
  };
  return {send(WakeKind::wake), send(WakeKind::redraw)};
}

}  // namespace oskel
