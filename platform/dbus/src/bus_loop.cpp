/*
 * Waits on a session bus from the calling thread: run_until dispatches pending messages, tests
 * `done`, then sleeps in poll on the bus descriptor and an eventfd. Another thread changes what
 * `done` reads first and calls wake afterwards, which ends the sleep. Once m_broken is set it
 * stays set, and later waits just return what `done` says.
 */
#include "dbus/bus_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sdbus-c++/Error.h>

namespace kiv::dbus {

BusLoop::BusLoop(std::unique_ptr<sdbus::IConnection> connection, UniqueFd event)
    : m_connection(std::move(connection)), m_event(std::move(event)) {}

Result<std::unique_ptr<BusLoop>> BusLoop::open_session() {
  UniqueFd event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!event) return fail(ErrorKind::io, std::string("eventfd: ") + std::strerror(errno));
  try {
    return std::unique_ptr<BusLoop>(
        new BusLoop(sdbus::createSessionBusConnection(), std::move(event)));
  } catch (const sdbus::Error& e) {
    return fail(ErrorKind::unsupported, "session bus: " + e.getMessage());
  }
}

std::string BusLoop::unique_name() const {
  try {
    return m_connection->getUniqueName();
  } catch (const sdbus::Error&) {
    return {};
  }
}

void BusLoop::wake() {
  const std::uint64_t one = 1;
  // Wakes add up in the eventfd's counter, so several before the next read cost one pass, and one
  // sent before poll starts is not lost.
  [[maybe_unused]] const ssize_t n = write(m_event.get(), &one, sizeof one);
}

bool BusLoop::run_until(const std::function<bool()>& done, Deadline deadline) {
  try {
    return run_until_unchecked(done, deadline);
  } catch (const sdbus::Error&) {
    m_broken = true;
    // The condition may have been met before the error, so `done` decides instead of a plain
    // false.
    return done();
  }
}

bool BusLoop::run_until_unchecked(const std::function<bool()>& done, Deadline deadline) {
  while (!m_broken) {
    // Drain what the bus already holds before sleeping.
    while (m_connection->processPendingRequest())
      if (done()) return true;
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const sdbus::IConnection::PollData data = m_connection->getEventLoopPollData();
    // Rounded up, so that 0.4 ms left sleeps 1 ms instead of spinning on a zero timeout.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    const int bus_wait = data.getPollTimeout();
    if (bus_wait >= 0) wait = std::min<long long>(wait, bus_wait);
    pollfd fds[2] = {{data.fd, data.events, 0}, {m_event.get(), POLLIN, 0}};
    if (poll(fds, 2, int(std::min<long long>(wait, 60'000))) < 0 && errno != EINTR) {
      m_broken = true;
      break;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Whatever is still readable is dispatched before the loop gives up.
      while (m_connection->processPendingRequest())
        if (done()) return true;
      m_broken = true;
      break;
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      // Resets the counter; otherwise poll would keep returning at once.
      [[maybe_unused]] const ssize_t n = read(m_event.get(), &count, sizeof count);
    }
  }
  return done();
}

}  // namespace kiv::dbus
