/*
 * Implements cancellation as a flag, mutex and condition variable behind a shared pointer. Waiters
 * sleep on the condition variable until the flag is set or their time is up, and the two helpers
 * build a timed cancel and a parent-to-child link on that wait.
 */
#include "kiv-speech/cancel.h"

namespace kiv::speech {

CancelToken::CancelToken() : m_shared(std::make_shared<Shared>()) {}

void cancel_token_cancel(const CancelToken& token) {
  {
    std::lock_guard lock(token.m_shared->mutex);
    token.m_shared->cancelled = true;
  }
  // Waking after the unlock: a woken waiter always finds the flag set.
  token.m_shared->changed.notify_all();
}

bool cancel_token_is_cancelled(const CancelToken& token) {
  std::lock_guard lock(token.m_shared->mutex);
  return token.m_shared->cancelled;
}

// True means the whole duration passed, false means a cancel came first; the flag is tested before
// the clock, so a cancel wins at the deadline.
bool cancel_token_wait(const CancelToken& token, std::chrono::nanoseconds duration) {
  auto deadline = std::chrono::steady_clock::now() + duration;
  std::unique_lock lock(token.m_shared->mutex);
  while (!token.m_shared->cancelled) {
    if (std::chrono::steady_clock::now() >= deadline) return true;
    token.m_shared->changed.wait_until(lock, deadline);
  }
  return false;
}

void cancel_after(CancelToken token, std::chrono::nanoseconds duration) {
  if (cancel_token_wait(token, duration)) cancel_token_cancel(token);
}

void watch_cancel(CancelToken parent, CancelToken child,
                  std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono_literals;
  while (!cancel_token_is_cancelled(parent) && std::chrono::steady_clock::now() < deadline) {
    // Only the child is waited on, so the parent is looked at again after each slice of up to 50
    // ms.
    if (!cancel_token_wait(child, 50ms)) break;
  }
  cancel_token_cancel(child);
}

}  // namespace kiv::speech
