#pragma once
// The thread that keeps INDEX.md following the saves of a running program:
// a save asks for a fresh index and returns; requests that come while the
// thread waits or writes are served by one write.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/result.h"

namespace kiv::core {

// How long the thread waits after a request for more to come: a burst of
// saves (typing, a bulk action) costs one write.
inline constexpr std::chrono::milliseconds kIndexWriteDelay{150};

class IndexWorker {
 public:
  // `write` rebuilds INDEX.md; it runs on the worker's thread only.
  explicit IndexWorker(std::function<Result<void>()> write);
  // Writes what is still asked for, then ends the thread.
  ~IndexWorker();
  IndexWorker(const IndexWorker&) = delete;
  IndexWorker& operator=(const IndexWorker&) = delete;

  void request();
  // Waits until a write that started after every earlier request is done,
  // without the delay; gives that write's outcome.
  Result<void> flush();
  // Writes done so far (each may have served many requests).
  std::uint64_t writes();

 private:
  void run(std::stop_token stop);

  std::function<Result<void>()> m_write;
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  std::uint64_t m_requested = 0;  // requests so far
  std::uint64_t m_served = 0;     // requests the last finished write covered
  std::uint64_t m_writes = 0;
  std::uint32_t m_flushing = 0;  // callers waiting in flush: no delay then
  Result<void> m_last{};
  // Last, so the thread ends before the fields it uses go.
  std::jthread m_thread;
};

}  // namespace kiv::core
