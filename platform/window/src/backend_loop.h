#pragma once
// What the X11 and Wayland loops share: the user-event channel, the control
// flow and exit flag, the delivery of queued window events, and the order
// of one iteration's phases that `LoopHandler` promises. A backend says how
// it reads its server, how it waits and which of its windows still live.

#include <memory>
#include <optional>

#include "loop_timing.h"
#include "proxy_channel.h"
#include "window/event_loop.h"
#include "window_queues.h"

namespace kiv::window::detail {

class BackendLoop : public EventLoop {
 public:
  ~BackendLoop() override { m_channel->close(); }

  EventProxy proxy() override { return EventProxy(m_channel); }
  void set_control_flow(ControlFlow flow) override { m_flow = flow; }
  ControlFlow control_flow() const override { return m_flow; }
  void exit() override { m_exit = true; }
  bool exiting() const override { return m_exit; }
  Result<void> run(LoopHandler& handler) final;

 protected:
  // `queues` belongs to the backend's shared state, which outlives the loop.
  BackendLoop(WindowQueues& queues, std::shared_ptr<ProxyChannel> channel)
      : m_queues(queues), m_channel(std::move(channel)) {}

  // Reads what the server sent since the last iteration and delivers it.
  virtual void dispatch(LoopHandler& handler) = 0;
  // After the handler's turn: an error (the server went away) ends the loop.
  virtual Result<void> check_connection() = 0;
  // Input already read from the server and not yet handled: no sleeping.
  virtual bool input_waiting() { return false; }
  // An instant the backend must wake at besides the control flow's.
  virtual std::optional<LoopClock::time_point> next_wakeup() const { return std::nullopt; }
  // Sleeps at most `timeout_ms` (-1: no limit) for the server or the
  // channel's wake descriptor, and reads what came from the server.
  virtual Result<void> wait(int timeout_ms) = 0;
  // Sends what is still queued to the server once the loop has ended.
  virtual void flush() = 0;
  virtual bool window_alive(WindowId id) const = 0;
  // Clears the window's redraw-pending flag; false when it is gone.
  virtual bool take_redraw_flag(WindowId id) = 0;

  void deliver(LoopHandler& handler, WindowId id, WindowEventData data) {
    handler.window_event(*this, id, data);
  }
  void deliver_pending(LoopHandler& handler);
  bool work_pending() const { return !m_queues.empty(); }
  int wake_fd() const { return m_channel->wake_fd(); }

 private:
  void deliver_redraws(LoopHandler& handler);

  WindowQueues& m_queues;
  std::shared_ptr<ProxyChannel> m_channel;
  ControlFlow m_flow;
  bool m_exit = false;
  bool m_ran = false;
};

}  // namespace kiv::window::detail
