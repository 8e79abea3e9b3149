#include "kiv-app/quit_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "kiv-app/main_post.h"
#include "kiv-app/quit.h"

namespace kiv::app {

namespace {

// A signal handler can reach nothing but process-wide state: the pipe's
// writing end, set once before the handlers are installed.
std::atomic<int> g_quit_pipe{-1};

void on_quit_signal(int signal_number) {
  const int saved = errno;
  const int fd = g_quit_pipe.load();
  const auto byte = static_cast<unsigned char>(signal_number);
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

void wait_for_signals(int fd, std::shared_ptr<oskel::WindowAppHandle> app) {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    post_to_main(
        app, [](AppState& state, oskel::WindowRequests& requests) { quit_app(state, requests); });
  }
}

}  // namespace

void install_quit_signals(std::shared_ptr<oskel::WindowAppHandle> app) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  int expected = -1;
  if (!g_quit_pipe.compare_exchange_strong(expected, fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  // The handler never waits for the reader.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::thread reader(wait_for_signals, fds[0], std::move(app));
  // The kernel keeps 15 bytes of a thread name.
  pthread_setname_np(reader.native_handle(), "kiv-quit-signal");
  reader.detach();
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(signal_number, &action, nullptr);
  // A write to a connection that went away (the X server's above all) is
  // an error its writer sees, not the end of the program: Kiv then quits
  // the way a lost display quits, saving what was typed.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace kiv::app
