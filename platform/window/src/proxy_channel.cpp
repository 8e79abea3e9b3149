/*
 * Carries user events from any thread to the loop. A push queues the event under the mutex and
 * then bumps an eventfd, which wakes the loop to take the whole queue at once.
 */
#include "proxy_channel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "window/event_loop.h"

namespace kiv::window {

namespace detail {

Result<std::shared_ptr<ProxyChannel>> ProxyChannel::create() {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return fail(ErrorKind::io, std::string("eventfd: ") + std::strerror(errno));
  auto channel = std::make_shared<ProxyChannel>();
  channel->m_wake = UniqueFd(fd);
  return channel;
}

bool ProxyChannel::push(UserEvent event) {
  {
    std::lock_guard lock(m_mutex);
    // Checked under the same lock as the insertion, so no event can slip in after `close`.
    if (m_closed) return false;
    m_queue.push_back(std::move(event));
  }
  // Non-blocking: a counter near overflow only means the loop is already due
  // to wake, so a refused write loses nothing.
  uint64_t one = 1;
  [[maybe_unused]] auto written = write(m_wake.get(), &one, sizeof one);
  return true;
}

std::deque<UserEvent> ProxyChannel::take() {
  uint64_t count = 0;
  // The counter is cleared before the queue is taken. A push in between costs one empty wake; in
  // the other order its wake would be cleared while its event stayed queued.
  [[maybe_unused]] auto got = read(m_wake.get(), &count, sizeof count);
  std::lock_guard lock(m_mutex);
  return std::exchange(m_queue, {});
}

void ProxyChannel::close() {
  // Declared before the lock, so the events are destroyed after the mutex is released.
  std::deque<UserEvent> dropped;
  std::lock_guard lock(m_mutex);
  m_closed = true;
  dropped.swap(m_queue);
}

}  // namespace detail

EventProxy::EventProxy(std::shared_ptr<detail::ProxyChannel> channel)
    : m_channel(std::move(channel)) {}

bool EventProxy::send(UserEvent event) const {
  return m_channel && m_channel->push(std::move(event));
}

}  // namespace kiv::window
