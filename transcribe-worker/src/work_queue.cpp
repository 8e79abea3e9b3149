/*
 * Links the thread that reads requests with the one that carries them out, through abort flags
 * kept by run id and a queue of work items. Each class guards its state with its own mutex.
 */
#include "transcribe_worker/work_queue.h"

namespace kiv::transcribe {

void AbortRegistry::register_run(std::uint64_t id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(m_mutex);
  m_flags[id] = std::move(flag);
}

void AbortRegistry::abort(std::uint64_t id) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_flags.find(id); it != m_flags.end()) it->second->store(true);
}

// Never returns null: an unknown id gets a fresh flag that abort() cannot reach. Ownership is
// shared, so remove() does not pull the flag from under a run.
AbortFlag AbortRegistry::flag_for(std::uint64_t id) {
  {
    std::lock_guard lock(m_mutex);
    if (auto it = m_flags.find(id); it != m_flags.end()) return it->second;
  }
  return std::make_shared<std::atomic<bool>>(false);
}

void AbortRegistry::remove(std::uint64_t id) {
  std::lock_guard lock(m_mutex);
  m_flags.erase(id);
}

bool WorkQueue::send(WorkItem item) {
  {
    std::lock_guard lock(m_mutex);
    if (m_receiver_gone) return false;
    m_items.push_back(std::move(item));
  }
  m_ready.notify_one();
  return true;
}

void WorkQueue::close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_ready.notify_one();
}

// Blocks until there is an item or the queue is closed. Items queued before close() are still
// handed out, and nullopt comes only once they are gone.
std::optional<WorkItem> WorkQueue::receive() {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [this] { return !m_items.empty() || m_closed; });
  if (m_items.empty()) return std::nullopt;
  WorkItem item = std::move(m_items.front());
  m_items.pop_front();
  return item;
}

void WorkQueue::receiver_gone() {
  std::lock_guard lock(m_mutex);
  m_receiver_gone = true;
  m_items.clear();
}

}  // namespace kiv::transcribe
