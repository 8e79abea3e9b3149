/*
 * Runs the event loop over one Wayland connection. In dispatch, queued protocol events, due key
 * repeats and drag data become window events, which then go to the handler; wait sleeps in poll
 * until a descriptor or the timeout calls for another round. Listeners run from dispatch, and from
 * wait when it has to empty the queue before reading. A broken connection is noted in
 * connection_lost and surfaces through check_connection.
 */
#include "wayland_event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backend_loop.h"
#include "wayland_seat.h"
#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

class WaylandEventLoop final : public BackendLoop {
 public:
  // The base is initialised before m_w, so it is given the shared state while the pointer has not
  // been moved from yet.
  WaylandEventLoop(std::shared_ptr<WaylandShared> shared, std::shared_ptr<ProxyChannel> channel)
      : BackendLoop(*shared, std::move(channel)), m_w(std::move(shared)) {}

  Backend backend() const override { return Backend::wayland; }
  Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
    return KIV_TRY(WaylandWindow::create(m_w, attributes));
  }
  std::vector<MonitorInfo> monitors() override { return m_w->monitors(); }
  // Wayland has no primary output.
  std::optional<MonitorInfo> primary_monitor() override { return std::nullopt; }

 private:
  void dispatch(LoopHandler& handler) override;
  Result<void> check_connection() override { return m_w->check_connection(); }
  std::optional<LoopClock::time_point> next_wakeup() const override { return m_w->next_repeat(); }
  // Waits for the compositor, the proxy or the deadline; reads what came.
  Result<void> wait(int timeout_ms) override;
  void flush() override { m_w->flush(); }
  bool window_alive(WindowId id) const override { return m_w->find(id) != nullptr; }
  bool take_redraw_flag(WindowId id) override {
    WaylandWindow* window = m_w->find(id);
    if (window) window->take_redraw_flag();
    return window != nullptr;
  }

  std::shared_ptr<WaylandShared> m_w;
};

void WaylandEventLoop::dispatch(LoopHandler& handler) {
  if (wayland_client().display_dispatch_pending(m_w->display) < 0) m_w->connection_lost = true;
  // Comes after the display's queue, so that a key release already received disarms the repeat
  // before it can fire.
  m_w->fire_repeats(LoopClock::now());
  m_w->read_drops();
  deliver_pending(handler);
}

Result<void> WaylandEventLoop::wait(int timeout_ms) {
  const auto& wl = wayland_client();
  // Events already read but not dispatched must be dispatched before the
  // queue may be read again.
  while (wl.display_prepare_read(m_w->display) != 0)
    if (wl.display_dispatch_pending(m_w->display) < 0) {
      m_w->connection_lost = true;
      KIV_TRY(m_w->check_connection());
    }
  // With work waiting, poll just looks at the descriptors and returns at once.
  if (work_pending()) timeout_ms = 0;
  short display_events = POLLIN;
  if (wl.display_flush(m_w->display) < 0) {
    if (errno != EAGAIN) {
      // A successful display_prepare_read must be followed by a read or a cancel, so each way out
      // from here on does one of them.
      wl.display_cancel_read(m_w->display);
      m_w->connection_lost = true;
      KIV_TRY(m_w->check_connection());
    }
    // The socket is full. Poll then also wakes when it can take more, and the next wait flushes
    // again.
    display_events |= POLLOUT;
  }
  std::vector<pollfd> fds = {{wl.display_get_fd(m_w->display), display_events, 0},
                             {wake_fd(), POLLIN, 0}};
  // A drag's pipe does no more than end the wait; its bytes are read by read_drops in dispatch.
  for (int fd : m_w->drop_fds()) fds.push_back({fd, POLLIN, 0});
  int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready < 0 && errno != EINTR) {
    wl.display_cancel_read(m_w->display);
    return fail(ErrorKind::io, std::string("poll: ") + std::strerror(errno));
  }
  // Entry 0 is the display. Errors and hang-ups are read as well, so that display_read_events
  // reports the lost connection.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl.display_read_events(m_w->display) < 0) m_w->connection_lost = true;
  } else {
    wl.display_cancel_read(m_w->display);
  }
  return m_w->check_connection();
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
