#include "clipboard_worker.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/system_error.h"

namespace kiv::window::detail {

Result<std::unique_ptr<ClipboardWorker>> ClipboardWorker::start(
    std::unique_ptr<ClipboardBackend> backend) {
  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return std::unexpected(system_error(errno));
  std::unique_ptr<ClipboardWorker> worker(new ClipboardWorker(std::move(backend), std::move(wake)));
  worker->m_thread =
      std::jthread([raw = worker.get()](const std::stop_token& stop) { raw->run(stop); });
  pthread_setname_np(worker->m_thread.native_handle(), "clipboard-conn");
  return worker;
}

ClipboardWorker::~ClipboardWorker() {
  post([this] { m_backend->hand_over(); });
  m_thread.request_stop();
  post([] {});
  m_thread.join();
}

void ClipboardWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

void ClipboardWorker::run(const std::stop_token& stop) {
  for (;;) {
    m_backend->dispatch();
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard lock(m_mutex);
      jobs.swap(m_jobs);
    }
    for (auto& job : jobs) job();
    if (stop.stop_requested()) {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) return;
      continue;
    }
    if (!jobs.empty()) continue;
    pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_backend->fd(), POLLIN, 0}};
    int count = fds[1].fd >= 0 ? 2 : 1;
    if (::poll(fds, static_cast<nfds_t>(count), m_backend->dispatch_timeout_ms()) > 0 &&
        (fds[0].revents & POLLIN)) {
      std::uint64_t value = 0;
      [[maybe_unused]] ssize_t got = ::read(m_wake.get(), &value, sizeof value);
    }
  }
}

}  // namespace kiv::window::detail
