/*
 * Holds URLs that arrive before a handler exists and passes them to the first one that registers.
 * Every access goes through Hold, which takes the lock and marks the registry poisoned if an
 * exception leaves its scope. Later users of a poisoned registry abort, except unregister, which
 * does nothing.
 */
#include "oskel-app/incoming_urls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace oskel {

// The registry's lock, taken; leaving it by an exception poisons the registry.
class IncomingUrls::Hold {
 public:
  explicit Hold(IncomingUrls& urls) : m_urls(urls), m_lock(urls.m_mutex) {}
  ~Hold() {
    // Compared with the count at construction, so a Hold made during unwinding does not poison by
    // itself. The lock is still held here, as members are destroyed after this body.
    if (std::uncaught_exceptions() > m_exceptions) m_urls.m_poisoned = true;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  bool poisoned() const { return m_urls.m_poisoned; }
  // For every holder that needs the lists whole.
  void stop_if_poisoned() const {
    if (!poisoned()) return;
    std::fputs("oskel: the incoming URL registry's lock is poisoned\n", stderr);
    std::abort();
  }

 private:
  IncomingUrls& m_urls;
  std::lock_guard<std::mutex> m_lock;
  int m_exceptions = std::uncaught_exceptions();
};

IncomingUrls& IncomingUrls::process() {
  static IncomingUrls registry;
  return registry;
}

void IncomingUrls::install_receiver() {
  Hold(*this).stop_if_poisoned();
}

std::optional<UrlRegistration> IncomingUrls::register_handler(Handler handler) {
  std::vector<std::string> waiting;
  std::uint64_t id = 0;
  {
    Hold hold(*this);
    hold.stop_if_poisoned();
    if (!m_accepting) return std::nullopt;
    id = m_next_id++;
    // Copied, because the loop below still calls handler.
    m_handlers.emplace_back(id, handler);
    if (m_pending) waiting = std::move(*m_pending);
    // Needed after the move as well, since a moved-from optional still holds a value.
    m_pending.reset();
  }
  // Outside the lock: a handler that posts or registers cannot deadlock.
  for (const std::string& url : waiting) handler(url);
  return UrlRegistration{this, id};
}

void IncomingUrls::unregister(const UrlRegistration& registration) {
  Hold hold(*this);
  if (hold.poisoned()) return;
  std::erase_if(m_handlers, [&](const auto& entry) { return entry.first == registration.id; });
}

void IncomingUrls::close() {
  Hold hold(*this);
  hold.stop_if_poisoned();
  m_pending.reset();
  // With no handler registered by now, later registrations get nullopt and later URLs are dropped.
  if (m_accepting && m_handlers.empty()) m_accepting = false;
}

void IncomingUrls::set_accepting(bool accepting) {
  Hold hold(*this);
  hold.stop_if_poisoned();
  m_accepting = accepting;
}

void IncomingUrls::queue(std::string url) {
  Hold hold(*this);
  hold.stop_if_poisoned();
  if (!m_accepting) return;
  if (!m_pending) m_pending.emplace();
  m_pending->push_back(std::move(url));
}

}  // namespace oskel
