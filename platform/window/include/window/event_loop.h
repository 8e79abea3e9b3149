#pragma once
// The one event loop of the process: it owns the connection to the display
// server, makes windows, and calls a handler for everything that happens.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "window/activation.h"
#include "window/events.h"
#include "window/monitor.h"
#include "window/user_event.h"
#include "window/window.h"

namespace kiv::window {

enum class StartCause : uint8_t {
  init,                 // the first iteration
  wait_cancelled,       // something arrived while the loop waited
  resume_time_reached,  // the wait-until instant passed
  poll,                 // the loop did not wait
};

struct ControlFlow {
  enum class Kind : uint8_t { wait, wait_until, poll };
  Kind kind = Kind::wait;
  std::chrono::steady_clock::time_point until{};

  static ControlFlow wait() { return {}; }
  static ControlFlow wait_until(std::chrono::steady_clock::time_point instant) {
    return {Kind::wait_until, instant};
  }
  static ControlFlow poll() { return {Kind::poll, {}}; }
};

namespace detail {
struct ProxyChannel;
}

// The sending end of the loop's user events. Copies may live on any thread.
class EventProxy {
 public:
  explicit EventProxy(std::shared_ptr<detail::ProxyChannel> channel);
  // Queues the event and wakes the loop. Never blocks; false once the loop
  // has ended, and the event is then dropped.
  bool send(UserEvent event) const;
  template <class T>
  bool send_value(T value) const {
    return send(UserEvent::of(std::move(value)));
  }

 private:
  std::shared_ptr<detail::ProxyChannel> m_channel;
};

class EventLoop;

// Called on the UI thread. Each iteration delivers, in order: new iteration,
// (resumed on the first), window and user events, redraw requests, about to
// wait. Loop exiting comes once, last.
class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void new_iteration(EventLoop&, StartCause) {}
  virtual void resumed(EventLoop&) {}
  virtual void window_event(EventLoop&, WindowId, WindowEventData&) {}
  virtual void user_event(EventLoop&, UserEvent&) {}
  virtual void about_to_wait(EventLoop&) {}
  virtual void loop_exiting(EventLoop&) {}
};

class EventLoop {
 public:
  // Wayland when the environment names a Wayland display, else X11 (also
  // when no Wayland connection can be made but an X11 display is set). Fails
  // with a message naming what is missing: a second loop in the process, no
  // display, a library that cannot be loaded or lacks a symbol.
  static Result<std::unique_ptr<EventLoop>> create();

  virtual ~EventLoop() = default;
  virtual Backend backend() const = 0;

  virtual EventProxy proxy() = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual ControlFlow control_flow() const = 0;
  // The loop finishes its iteration, delivers loop exiting and returns.
  virtual void exit() = 0;
  virtual bool exiting() const = 0;

  // Runs until `exit`; an error when the display connection fails.
  virtual Result<void> run(LoopHandler& handler) = 0;

  virtual Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) = 0;

  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual std::optional<MonitorInfo> primary_monitor() = 0;
};

}  // namespace kiv::window
