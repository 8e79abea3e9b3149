#pragma once
// One session-bus connection per worker thread, driven by our own poll loop
// (the bus descriptor, an eventfd for wake-ups from other threads, and a
// deadline), so that every wait on the bus has a limit and no library thread
// runs our callbacks.

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kiv::dbus {

using Deadline = std::chrono::steady_clock::time_point;

class BusLoop {
 public:
  // A fresh private connection to the session bus.
  static Result<std::unique_ptr<BusLoop>> open_session();

  sdbus::IConnection& connection() { return *m_connection; }
  // Empty when the connection has none (it is not registered on a bus).
  std::string unique_name() const;

  // Dispatches bus messages until `done` holds (checked after every
  // dispatch and wake) or the deadline passes; false on the deadline.
  bool run_until(const std::function<bool()>& done, Deadline deadline);
  // From any thread: makes a running run_until look at `done` again.
  void wake();
  // The connection failed (lost, or poll refused it); waits end at once.
  bool broken() const { return m_broken; }

 private:
  BusLoop(std::unique_ptr<sdbus::IConnection> connection, UniqueFd event);
  bool run_until_unchecked(const std::function<bool()>& done, Deadline deadline);
  std::unique_ptr<sdbus::IConnection> m_connection;
  UniqueFd m_event;
  bool m_broken = false;
};

}  // namespace kiv::dbus
