#include "base/pipe_write.h"

#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "base/system_error.h"

namespace kiv {

ssize_t write_without_sigpipe(int fd, const void* data, std::size_t size) {
  // SIGPIPE from write() is sent to the writing thread: block it here, and
  // take back a SIGPIPE this write raised before unblocking. One that was
  // already pending belongs to someone else and is left alone.
  sigset_t pipe_only, previous, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const ssize_t written = ::write(fd, data, size);
  const int saved = errno;
  // A reader that goes while the write waits ends it short: the bytes
  // written so far come back, and the SIGPIPE is raised all the same.
  const bool cut_short = written < 0 ? saved == EPIPE : static_cast<std::size_t>(written) < size;
  if (cut_short && !was_pending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = saved;
  return written;
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write_without_sigpipe(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return fail(ErrorKind::io, "failed to write whole buffer");
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd watch{fd, POLLOUT, 0};
      ::poll(&watch, 1, -1);
      continue;
    }
    return std::unexpected(system_error(errno));
  }
  return {};
}

}  // namespace kiv
