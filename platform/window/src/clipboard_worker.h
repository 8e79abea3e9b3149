#pragma once
// The thread that owns a clipboard backend: it waits on the display and on
// its job queue together, so paste requests are answered while no job runs.

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "base/unique_fd.h"
#include "clipboard_backend.h"

namespace kiv::window::detail {

class ClipboardWorker {
 public:
  static Result<std::unique_ptr<ClipboardWorker>> start(std::unique_ptr<ClipboardBackend> backend);
  // Runs the backend's hand-over, then ends the thread.
  ~ClipboardWorker();

  // Runs `job` on the worker thread and waits for its result.
  template <class T>
  T call(std::function<T(ClipboardBackend&)> job) {
    std::packaged_task<T()> task([this, job = std::move(job)] { return job(*m_backend); });
    std::future<T> done = task.get_future();
    post([&task] { task(); });
    return done.get();
  }

 private:
  explicit ClipboardWorker(std::unique_ptr<ClipboardBackend> backend, UniqueFd wake)
      : m_backend(std::move(backend)), m_wake(std::move(wake)) {}
  void post(std::function<void()> job);
  void run(const std::stop_token& stop);

  std::unique_ptr<ClipboardBackend> m_backend;
  UniqueFd m_wake;  // eventfd: a job is queued or the thread is to stop
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_jobs;
  std::jthread m_thread;
};

}  // namespace kiv::window::detail
