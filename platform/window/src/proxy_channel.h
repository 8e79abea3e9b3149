#pragma once
// The user-event queue shared by the loop and its proxies, and the eventfd
// that wakes the loop out of its wait.

#include <deque>
#include <mutex>

#include "base/result.h"
#include "base/unique_fd.h"
#include "window/user_event.h"

namespace kiv::window::detail {

struct ProxyChannel {
  static Result<std::shared_ptr<ProxyChannel>> create();

  // Any thread. False once closed.
  bool push(UserEvent event);
  // Loop side: clears the wake counter and takes what is queued.
  std::deque<UserEvent> take();
  // Loop side, when it ends: later pushes fail and queued events are dropped.
  void close();
  int wake_fd() const { return m_wake.get(); }

 private:
  std::mutex m_mutex;
  std::deque<UserEvent> m_queue;
  bool m_closed = false;
  UniqueFd m_wake;
};

}  // namespace kiv::window::detail
