#include "oskel-app/incoming_urls.h"

#include <algorithm>

namespace oskel {

IncomingUrls& IncomingUrls::process() {
  static IncomingUrls registry;
  return registry;
}

void IncomingUrls::install_receiver() {
  std::lock_guard lock(m_mutex);
}

std::optional<UrlRegistration> IncomingUrls::register_handler(Handler handler) {
  std::vector<std::string> waiting;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!m_accepting) return std::nullopt;
    id = m_next_id++;
    m_handlers.emplace_back(id, handler);
    if (m_pending) waiting = std::move(*m_pending);
    m_pending.reset();
  }
  // Outside the lock: a handler that posts or registers cannot deadlock.
  for (const std::string& url : waiting) handler(url);
  return UrlRegistration{this, id};
}

void IncomingUrls::unregister(const UrlRegistration& registration) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_handlers, [&](const auto& entry) { return entry.first == registration.id; });
}

void IncomingUrls::close() {
  std::lock_guard lock(m_mutex);
  m_pending.reset();
  if (m_accepting && m_handlers.empty()) m_accepting = false;
}

void IncomingUrls::set_accepting(bool accepting) {
  std::lock_guard lock(m_mutex);
  m_accepting = accepting;
}

void IncomingUrls::queue(std::string url) {
  std::lock_guard lock(m_mutex);
  if (!m_accepting) return;
  if (!m_pending) m_pending.emplace();
  m_pending->push_back(std::move(url));
}

}  // namespace oskel
