#include <atomic>
#include <cstdlib>

#include "proxy_channel.h"
#include "wayland_event_loop.h"
#include "window/event_loop.h"
#include "x11_event_loop.h"

namespace kiv::window {

namespace {

// The display connection, the keyboard state and XIM are per process in
// practice; a second loop would split events between two owners.
std::atomic<bool> g_loop_exists{false};

// Releases the one-loop slot when the loop it guards goes away.
class GuardedLoop final : public EventLoop {
 public:
  explicit GuardedLoop(std::unique_ptr<EventLoop> inner) : m_inner(std::move(inner)) {}
  ~GuardedLoop() override {
    m_inner.reset();
    g_loop_exists = false;
  }
  Backend backend() const override { return m_inner->backend(); }
  EventProxy proxy() override { return m_inner->proxy(); }
  void set_control_flow(ControlFlow flow) override { m_inner->set_control_flow(flow); }
  ControlFlow control_flow() const override { return m_inner->control_flow(); }
  void exit() override { m_inner->exit(); }
  bool exiting() const override { return m_inner->exiting(); }
  Result<void> run(LoopHandler& handler) override {
    Forward forward(handler, *this);
    return m_inner->run(forward);
  }
  Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
    return m_inner->create_window(attributes);
  }
  std::vector<MonitorInfo> monitors() override { return m_inner->monitors(); }
  std::optional<MonitorInfo> primary_monitor() override { return m_inner->primary_monitor(); }

 private:
  // Hands the handler the outer loop, the one the caller knows.
  struct Forward final : LoopHandler {
    Forward(LoopHandler& handler, EventLoop& outer) : handler(handler), outer(outer) {}
    void new_iteration(EventLoop&, StartCause cause) override {
      handler.new_iteration(outer, cause);
    }
    void resumed(EventLoop&) override { handler.resumed(outer); }
    void window_event(EventLoop&, WindowId id, WindowEventData& event) override {
      handler.window_event(outer, id, event);
    }
    void user_event(EventLoop&, UserEvent& event) override { handler.user_event(outer, event); }
    void about_to_wait(EventLoop&) override { handler.about_to_wait(outer); }
    void loop_exiting(EventLoop&) override { handler.loop_exiting(outer); }
    LoopHandler& handler;
    EventLoop& outer;
  };
  std::unique_ptr<EventLoop> m_inner;
};

}  // namespace

Result<std::unique_ptr<EventLoop>> EventLoop::create() {
  if (g_loop_exists.exchange(true))
    return fail(ErrorKind::invalid_input, "an event loop already exists in this process");
  auto made = [&]() -> Result<std::unique_ptr<EventLoop>> {
    auto channel = KIV_TRY(detail::ProxyChannel::create());
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (!(wayland && *wayland)) return detail::create_x11_event_loop(std::move(channel));
    auto loop = detail::create_wayland_event_loop(channel);
    if (loop || !(x11 && *x11)) return loop;
    // A Wayland session usually runs an X server for older programs too;
    // a window there beats none at all.
    auto fallback = detail::create_x11_event_loop(std::move(channel));
    if (fallback) return fallback;
    return fail(loop.error().kind, loop.error().message + "; X11: " + fallback.error().message);
  }();
  if (!made) {
    g_loop_exists = false;
    return made;
  }
  return std::unique_ptr<EventLoop>(new GuardedLoop(std::move(*made)));
}

}  // namespace kiv::window
