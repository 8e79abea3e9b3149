#include "kiv-shell/agent_detection.h"

#include <system_error>

#include "kiv-shell/desktop_apps.h"

namespace kiv::shell {

std::vector<core::AgentTarget> detect_agent_targets() {
  std::vector<core::AgentTarget> installed;
  for (const core::AgentTarget& target : core::agent_targets())
    if (has_scheme_handler(target.scheme)) installed.push_back(target);
  return installed;
}

AgentTargetCache::AgentTargetCache(std::function<void()> on_refreshed, Detect detect,
                                   std::chrono::steady_clock::duration max_age)
    : m_on_refreshed(std::move(on_refreshed)), m_detect(std::move(detect)), m_max_age(max_age) {}

AgentTargetCache::~AgentTargetCache() {
  if (m_worker.joinable()) m_worker.join();
}

std::vector<core::AgentTarget> AgentTargetCache::targets() {
  std::lock_guard lock(m_mutex);
  const auto now = std::chrono::steady_clock::now();
  const bool stale = !m_started || now - *m_started > m_max_age;
  if (stale && !m_refreshing) {
    // The previous worker has stored its list and only has to return.
    if (m_worker.joinable()) m_worker.join();
    try {
      m_worker = std::thread([this] { refresh(); });
      m_refreshing = true;
      m_started = now;
    } catch (const std::system_error&) {
      // No thread now: the old list serves and the next call tries again.
      return m_targets;
    }
  }
  return m_targets;
}

void AgentTargetCache::refresh() {
  std::vector<core::AgentTarget> detected = m_detect();
  {
    std::lock_guard lock(m_mutex);
    m_targets = std::move(detected);
    m_refreshing = false;
  }
  if (m_on_refreshed) m_on_refreshed();
}

}  // namespace kiv::shell
