/*
 * Queues messages for a window until `open` hands over the event loop's proxy, then sends them
 * straight on, stamped with the window's index. One mutex guards queue, proxy and index; a second
 * guards the weak window pointer, so `window` doesn't wait on a send, and it returns null once the
 * window is gone or none was set.
 */
#include "oskel-app/window_handle.h"

#include <utility>

namespace oskel {

void WindowHandle::open(kiv::window::EventProxy proxy, std::uint64_t index) {
  // Held for the whole flush, so a message another thread delivers meanwhile waits and reaches the
  // loop after the queued ones.
  std::lock_guard lock(m_mutex);
  // A message the loop refuses (it has ended) is dropped.
  for (const DeferredWindowMessage& message : m_queue)
    proxy.send_value(build_deferred_message(message, index));
  m_queue.clear();
  m_proxy = std::move(proxy);
  m_index = index;
}

void WindowHandle::deliver(const DeferredWindowMessage& message) {
  std::lock_guard lock(m_mutex);
  if (!m_proxy) {
    m_queue.push_back(message);
    return;
  }
  m_proxy->send_value(build_deferred_message(message, m_index));
}

void WindowHandle::send(const ResizeRequest& request) {
  deliver(DeferredRequestMessage{request});
}

void WindowHandle::set_always_on_top(bool on_top) {
  deliver(DeferredByteMessage{WakeKind::always_on_top, on_top ? std::uint8_t{1} : std::uint8_t{0}});
}

void WindowHandle::wake() {
  deliver(DeferredByteMessage{WakeKind::wake, 0});
}

std::vector<WakeEvent> WindowHandle::take_messages() {
  std::lock_guard lock(m_mutex);
  std::vector<WakeEvent> messages;
  messages.reserve(m_queue.size());
  for (const DeferredWindowMessage& message : std::exchange(m_queue, {}))
    messages.push_back(build_deferred_message(message, 0));
  return messages;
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
