#pragma once
// The shared cancel flag of one speech operation (dictation, download,
// clean-up, voice edit, …). Copies share one flag; once set it stays set, and
// a new operation gets a new token.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kiv::speech {

class CancelToken {
 public:
  CancelToken();  // a fresh token, flag clear

  friend void cancel_token_cancel(const CancelToken& token);
  friend bool cancel_token_is_cancelled(const CancelToken& token);
  friend bool cancel_token_wait(const CancelToken& token, std::chrono::nanoseconds duration);

  bool same_flag(const CancelToken& other) const { return m_shared == other.m_shared; }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
  };
  std::shared_ptr<Shared> m_shared;
};

// Sets the flag and wakes every waiter. Any thread, any number of times.
void cancel_token_cancel(const CancelToken& token);
bool cancel_token_is_cancelled(const CancelToken& token);
// Waits up to `duration` on the monotonic clock: true when it passed without
// a cancel, false as soon as the flag is (or already was) set.
bool cancel_token_wait(const CancelToken& token, std::chrono::nanoseconds duration);

// Body of a timer thread: cancels the token unless it was cancelled before
// the duration passed.
void cancel_after(CancelToken token, std::chrono::nanoseconds duration);

// Body of a watchdog thread: cancels the child when the parent is cancelled,
// when the deadline passes, or at once when the child is cancelled elsewhere.
// Looks at the parent every 50 ms.
void watch_cancel(CancelToken parent, CancelToken child,
                  std::chrono::steady_clock::time_point deadline);

}  // namespace kiv::speech
