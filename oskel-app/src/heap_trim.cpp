/*
 * Runs a pending heap trim when idle, at most once per interval.
 */
#include "oskel-app/heap_trim.h"

#include <malloc.h>

namespace oskel {

HeapTrim::HeapTrim(std::function<void()> trim)
    : m_trim(trim ? std::move(trim) : [] { (void)::malloc_trim(0); }) {}

std::optional<HeapTrim::Clock::time_point> HeapTrim::idle(Clock::time_point now) {
  if (!m_pending) return std::nullopt;
  // Too soon: the request stays pending and the caller learns when to come back.
  if (m_last && now - *m_last < kInterval) return *m_last + kInterval;
  m_pending = false;
  m_last = now;
  m_trim();
  return std::nullopt;
}

}  // namespace oskel
