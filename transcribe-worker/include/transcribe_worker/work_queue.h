#pragma once
// What the main thread hands the worker thread: work items in arrival order,
// and the abort flags of the runs that are queued or running.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "transcribe_worker/protocol.h"

namespace kiv::transcribe {

using AbortFlag = std::shared_ptr<std::atomic<bool>>;

// Request id → the abort flag of the "run" with that id.
class AbortRegistry {
 public:
  // A fresh flag under `id`, replacing (and letting go of) any earlier one.
  void register_run(std::uint64_t id);
  // Sets the flag under `id`, if any; the entry stays.
  void abort(std::uint64_t id);
  // The registered flag, or a fresh one that nothing else can reach.
  AbortFlag flag_for(std::uint64_t id);
  void remove(std::uint64_t id);

 private:
  std::mutex m_mutex;
  std::unordered_map<std::uint64_t, AbortFlag> m_flags;
};

struct WorkItem {
  Request request;
  std::vector<float> samples;  // empty except for a run
};

// Unbounded FIFO with one sender and one receiver. Sending fails once the
// receiver has gone; receiving ends once the sender closed and all is taken.
class WorkQueue {
 public:
  bool send(WorkItem item);
  void close();
  std::optional<WorkItem> receive();
  void receiver_gone();

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<WorkItem> m_items;
  bool m_closed = false;
  bool m_receiver_gone = false;
};

}  // namespace kiv::transcribe
