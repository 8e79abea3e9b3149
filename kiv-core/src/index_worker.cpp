#include "index_worker.h"

namespace kiv::core {

IndexWorker::IndexWorker(std::function<Result<void>()> write)
    : m_write(std::move(write)), m_thread([this](std::stop_token stop) { run(stop); }) {}

IndexWorker::~IndexWorker() {
  // Under the lock, so the thread cannot miss it between its check and its
  // wait; it still writes what is asked for before it ends.
  {
    std::lock_guard lock(m_mutex);
    m_thread.request_stop();
  }
  m_changed.notify_all();
}

void IndexWorker::request() {
  {
    std::lock_guard lock(m_mutex);
    ++m_requested;
  }
  m_changed.notify_all();
}

Result<void> IndexWorker::flush() {
  std::unique_lock lock(m_mutex);
  const std::uint64_t wanted = m_requested;
  ++m_flushing;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return m_served >= wanted; });
  --m_flushing;
  return m_last;
}

std::uint64_t IndexWorker::writes() {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

void IndexWorker::run(std::stop_token stop) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Not interruptible by the stop: a quit must not drop the last request.
    m_changed.wait(lock, [&] { return m_requested > m_served || stop.stop_requested(); });
    if (m_requested == m_served) return;
    m_changed.wait_for(lock, stop, kIndexWriteDelay, [&] { return m_flushing > 0; });
    const std::uint64_t serving = m_requested;
    lock.unlock();
    Result<void> written = m_write();
    lock.lock();
    m_served = serving;
    ++m_writes;
    m_last = std::move(written);
    m_changed.notify_all();
  }
}

}  // namespace kiv::core
