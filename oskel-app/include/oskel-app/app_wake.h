#pragma once
// What the application wake does when no window is on screen afterwards:
// bring one back. The first visible minimised window; else the visible
// window used most recently (the later one on equal times); else the first
// visible window that keeps the loop alive; else none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "oskel-app/any_host.h"
#include "oskel-app/wake_event.h"
#include "window/event_loop.h"

namespace oskel {

struct WakeWindowState {
  bool visible = false;  // not closed or hidden
  bool shown = false;    // has an OS window that is not minimised
  bool minimized = false;
  std::optional<std::uint64_t> last_active;
  bool keeps_loop_alive = false;
};

// Slots may be empty (closed windows keep their index).
std::optional<std::size_t> window_to_activate(
    const std::vector<std::optional<WakeWindowState>>& windows);

// What the loop compares of a host: open counts as visible (not closed),
// on screen and not minimised as shown, the focus stamp as the last time
// it was active.
WakeWindowState wake_window_state(const HostState& state);

// The application wake (work for the application rather than one window):
// every host is offered it (`offer_reopen`, with whether a window is on
// screen). A host that takes it has handled the reopen, so nothing more
// happens; otherwise hosts with posted work run it, and when no window is on
// screen afterwards the one `window_to_activate` picks is activated. Nothing
// after an exit request. `Host` is `AnyHost` in the loop; tests drive it with
// their own hosts and loop.
template <class Host, class Loop>
void route_app_wake(std::vector<std::unique_ptr<Host>>& hosts, Loop& loop) {
  const auto states = [&hosts] {
    std::vector<std::optional<WakeWindowState>> out;
    for (const auto& host : hosts) {
      if (host) {
        out.push_back(wake_window_state(host->window_state()));
      } else {
        out.push_back(std::nullopt);
      }
    }
    return out;
  };
  bool on_screen = false;
  for (const auto& state : states()) on_screen = on_screen || (state && state->shown);
  bool taken = false;
  for (auto& host : hosts)
    if (host) taken = host->offer_reopen(loop, on_screen) || taken;
  if (taken || loop.exiting()) return;
  for (auto& host : hosts)
    if (host) host->run_if_pending(loop);
  if (loop.exiting()) return;
  if (const auto chosen = window_to_activate(states()); chosen && hosts[*chosen])
    hosts[*chosen]->activate(loop);
}

// The window requests taken from an application handle as the host
// messages that carry them, in the order they apply: a placement, then a
// position, before a show taken with them (the window appears in its
// place), and a raise last.
template <class Pending>
std::vector<WakeEvent> request_messages(Pending& taken, std::uint64_t host) {
  std::vector<WakeEvent> out;
  if (taken.placement) out.push_back({WakeKind::placement, host, std::move(*taken.placement)});
  if (taken.position) out.push_back({WakeKind::move, host, *taken.position});
  if (taken.visibility) out.push_back({WakeKind::show, host, *taken.visibility});
  if (taken.raise) out.push_back({WakeKind::raise, host, {}});
  return out;
}

// Sends the application wake; after the loop has ended it does nothing.
void send_app_wake(const kiv::window::EventProxy& proxy);

// The pair of callbacks a window's services use to bring the event loop
// back to it: the first posts a wake (run posted work), the second a redraw.
// After the loop has ended a call does nothing.
struct WindowWakeCallbacks {
  std::function<void()> wake;
  std::function<void()> redraw;
};
WindowWakeCallbacks window_wake_callbacks(kiv::window::EventProxy proxy, std::uint64_t window);

}  // namespace oskel
