#include "wayland_event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wayland_seat.h"
#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

class WaylandEventLoop final : public EventLoop {
 public:
  WaylandEventLoop(std::shared_ptr<WaylandShared> shared, std::shared_ptr<ProxyChannel> channel)
      : m_w(std::move(shared)), m_channel(std::move(channel)) {}
  ~WaylandEventLoop() override { m_channel->close(); }

  Backend backend() const override { return Backend::wayland; }
  EventProxy proxy() override { return EventProxy(m_channel); }
  void set_control_flow(ControlFlow flow) override { m_flow = flow; }
  ControlFlow control_flow() const override { return m_flow; }
  void exit() override { m_exit = true; }
  bool exiting() const override { return m_exit; }
  Result<void> run(LoopHandler& handler) override;
  Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
    return KIV_TRY(WaylandWindow::create(m_w, attributes));
  }
  std::vector<MonitorInfo> monitors() override { return m_w->monitors(); }
  // Wayland has no primary output.
  std::optional<MonitorInfo> primary_monitor() override { return std::nullopt; }

 private:
  void deliver_pending(LoopHandler& handler);
  void deliver_redraws(LoopHandler& handler);
  bool work_pending() const {
    return !m_w->redraw_requests.empty() || !m_w->pending_events.empty();
  }
  // Waits for the compositor, the proxy or the deadline; reads what came.
  Result<bool> wait(int timeout_ms);

  std::shared_ptr<WaylandShared> m_w;
  std::shared_ptr<ProxyChannel> m_channel;
  ControlFlow m_flow;
  bool m_exit = false;
  bool m_ran = false;
};

void WaylandEventLoop::deliver_pending(LoopHandler& handler) {
  while (!m_w->pending_events.empty()) {
    auto events = std::exchange(m_w->pending_events, {});
    for (auto& [window, data] : events) {
      if (!m_w->find(window)) continue;  // the handler dropped the window
      handler.window_event(*this, window, data);
    }
  }
}

void WaylandEventLoop::deliver_redraws(LoopHandler& handler) {
  auto windows = std::exchange(m_w->redraw_requests, {});
  for (WindowId id : windows) {
    WaylandWindow* window = m_w->find(id);
    if (!window) continue;
    window->take_redraw_flag();
    WindowEventData event = RedrawRequested{};
    handler.window_event(*this, id, event);
  }
}

Result<bool> WaylandEventLoop::wait(int timeout_ms) {
  const auto& wl = wayland_client();
  // Events already read but not dispatched must be dispatched before the
  // queue may be read again.
  while (wl.display_prepare_read(m_w->display) != 0)
    if (wl.display_dispatch_pending(m_w->display) < 0) {
      m_w->connection_lost = true;
      KIV_TRY(m_w->check_connection());
    }
  if (work_pending()) timeout_ms = 0;
  short display_events = POLLIN;
  if (wl.display_flush(m_w->display) < 0) {
    if (errno != EAGAIN) {
      wl.display_cancel_read(m_w->display);
      m_w->connection_lost = true;
      KIV_TRY(m_w->check_connection());
    }
    display_events |= POLLOUT;
  }
  std::vector<pollfd> fds = {{wl.display_get_fd(m_w->display), display_events, 0},
                             {m_channel->wake_fd(), POLLIN, 0}};
  for (int fd : m_w->drop_fds()) fds.push_back({fd, POLLIN, 0});
  int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready < 0 && errno != EINTR) {
    wl.display_cancel_read(m_w->display);
    return fail(ErrorKind::io, std::string("poll: ") + std::strerror(errno));
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl.display_read_events(m_w->display) < 0) m_w->connection_lost = true;
  } else {
    wl.display_cancel_read(m_w->display);
  }
  KIV_TRY(m_w->check_connection());
  return ready > 0;
}

Result<void> WaylandEventLoop::run(LoopHandler& handler) {
  if (m_ran) return fail(ErrorKind::invalid_input, "the event loop has already run");
  m_ran = true;
  const auto& wl = wayland_client();
  StartCause cause = StartCause::init;
  Result<void> outcome;
  while (true) {
    handler.new_iteration(*this, cause);
    if (cause == StartCause::init) handler.resumed(*this);
    deliver_pending(handler);
    if (wl.display_dispatch_pending(m_w->display) < 0) m_w->connection_lost = true;
    m_w->fire_repeats(std::chrono::steady_clock::now());
    m_w->read_drops();
    deliver_pending(handler);
    for (auto& event : m_channel->take()) handler.user_event(*this, event);
    deliver_pending(handler);
    deliver_redraws(handler);
    handler.about_to_wait(*this);
    if (m_exit) break;
    if (auto alive = m_w->check_connection(); !alive) {
      outcome = std::unexpected(alive.error());
      break;
    }

    ControlFlow flow = m_flow;
    auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (flow.kind == ControlFlow::Kind::wait_until) deadline = flow.until;
    if (auto repeat = m_w->next_repeat(); repeat && (!deadline || *repeat < *deadline))
      deadline = repeat;
    int timeout_ms = -1;
    if (flow.kind == ControlFlow::Kind::poll || work_pending()) {
      timeout_ms = 0;
    } else if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
      timeout_ms = static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
    }
    auto waited = wait(timeout_ms);
    if (!waited) {
      outcome = std::unexpected(waited.error());
      break;
    }
    if (flow.kind == ControlFlow::Kind::poll) {
      cause = StartCause::poll;
    } else if (flow.kind == ControlFlow::Kind::wait_until &&
               std::chrono::steady_clock::now() >= flow.until) {
      cause = StartCause::resume_time_reached;
    } else {
      cause = StartCause::wait_cancelled;
    }
  }
  handler.loop_exiting(*this);
  m_channel->close();
  m_w->flush();
  return outcome;
}

}  // namespace

std::unique_ptr<EventLoop> create_wayland_event_loop(std::shared_ptr<WaylandShared> shared,
                                                     std::shared_ptr<ProxyChannel> channel) {
  return std::unique_ptr<EventLoop>(new WaylandEventLoop(std::move(shared), std::move(channel)));
}

Result<std::unique_ptr<EventLoop>> create_wayland_event_loop(
    std::shared_ptr<ProxyChannel> channel) {
  auto shared = KIV_TRY(connect_wayland());
  return create_wayland_event_loop(std::move(shared), std::move(channel));
}

}  // namespace kiv::window::detail
