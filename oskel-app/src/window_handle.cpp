#include "oskel-app/window_handle.h"

namespace oskel {

void WindowHandle::open(kiv::window::EventProxy proxy, std::uint64_t index) {
  std::lock_guard lock(m_mutex);
  // A message the loop refuses (it has ended) is dropped.
  for (WakeEvent& event : m_queue) {
    event.host = index;
    proxy.send_value(std::move(event));
  }
  m_queue.clear();
  m_proxy = std::move(proxy);
  m_index = index;
}

void WindowHandle::deliver(WakeEvent event) {
  std::lock_guard lock(m_mutex);
  if (!m_proxy) {
    m_queue.push_back(std::move(event));
    return;
  }
  event.host = m_index;
  m_proxy->send_value(std::move(event));
}

void WindowHandle::send(const ResizeRequest& request) {
  deliver({WakeKind::resize, 0, request});
}

void WindowHandle::set_always_on_top(bool on_top) {
  deliver({WakeKind::always_on_top, 0, on_top});
}

void WindowHandle::wake() {
  deliver({WakeKind::wake, 0, {}});
}

std::vector<WakeEvent> WindowHandle::take_messages() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_queue, {});
}

bool WindowHandle::has_queued() {
  std::lock_guard lock(m_mutex);
  return !m_queue.empty();
}

void WindowHandle::set_window(const std::shared_ptr<kiv::window::Window>& window) {
  std::lock_guard lock(m_window_mutex);
  m_window = window;
}

std::shared_ptr<kiv::window::Window> WindowHandle::window() {
  std::lock_guard lock(m_window_mutex);
  return m_window.lock();
}

}  // namespace oskel
