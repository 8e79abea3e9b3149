/*
 * Starts a program, wires its standard streams and tracks it until it is reaped. A successful
 * spawn fills a ChildProcess with the pid, the parent's pipe ends and, where the system grants
 * one, a pidfd. The waiting methods store the exit status in m_status; from then on the pid is
 * neither waited for nor signalled, because the system may have given it to another process.
 * Destruction and move assignment go through release, which kills and reaps a child with no stored
 * status, while detach lets it run on.
 */
#include "base/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace kiv {
namespace {

// RAII for the two posix_spawn attribute objects.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Both ends are close-on-exec, so a program started elsewhere in this process does not inherit
// them and hold the pipe open.
Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return fail(ErrorKind::io, std::string("pipe: ") + std::strerror(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// An exit with code 3 becomes {true, 3, 0}; a death by SIGKILL becomes {false, -1, 9} plus the
// core dump flag.
ExitStatus to_exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return {true, WEXITSTATUS(wait_status), 0};
  if (WIFSIGNALED(wait_status))
    return {false, -1, WTERMSIG(wait_status), WCOREDUMP(wait_status) != 0};
  return {false, -1, 0};
}

std::string spawn_error_text(const std::string& program, int error) {
  if (error == ENOENT) return "spawn " + program + " ENOENT";
  if (error == EACCES) return "spawn " + program + " EACCES";
  return "spawn " + program + ": " + std::strerror(error);
}

ErrorKind spawn_error_kind(int error) {
  if (error == ENOENT) return ErrorKind::not_found;
  if (error == EACCES) return ErrorKind::permission;
  return ErrorKind::io;
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const SpawnOptions& options) {
  SpawnActions actions;
  SpawnAttributes attributes;
  ChildProcess child;
  // Child ends of the pipes; they close in the parent once the child holds them.
  std::vector<UniqueFd> child_ends;

  auto wire = [&](StdioMode mode, int target, UniqueFd& parent_end) -> Result<void> {
    if (mode == StdioMode::inherit) return {};
    if (mode == StdioMode::null) {
      const int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
      posix_spawn_file_actions_addopen(&actions.actions, target, "/dev/null", flags, 0);
      return {};
    }
    Pipe pipe = KIV_TRY(make_pipe());
    const bool child_reads = target == STDIN_FILENO;
    UniqueFd& child_end = child_reads ? pipe.read : pipe.write;
    // The copy on the target number lacks the close-on-exec flag and survives into the program;
    // the original number closes at exec.
    posix_spawn_file_actions_adddup2(&actions.actions, child_end.get(), target);
    parent_end = std::move(child_reads ? pipe.write : pipe.read);
    // The file action only records the descriptor's number, so the end must stay open until the
    // spawn has run. It must close afterwards, or the parent's own write end would keep it from
    // ever seeing end of file on the child's output.
    child_ends.push_back(std::move(child_end));
    return {};
  };
  KIV_TRY(wire(options.stdin_mode, STDIN_FILENO, child.m_stdin));
  KIV_TRY(wire(options.stdout_mode, STDOUT_FILENO, child.m_stdout));
  KIV_TRY(wire(options.stderr_mode, STDERR_FILENO, child.m_stderr));

  // The child starts with no blocked signals and default dispositions, whatever
  // this thread masks or this process ignores (SIGPIPE above all).
  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes.attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers borrow from options, which outlives the spawn call; the list must end in a null
  // pointer.
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const std::string& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const bool search_path = options.program.find('/') == std::string::npos;
  pid_t pid = -1;
  const int error = search_path ? ::posix_spawnp(&pid, options.program.c_str(), &actions.actions,
                                                 &attributes.attributes, argv.data(), environ)
                                : ::posix_spawn(&pid, options.program.c_str(), &actions.actions,
                                                &attributes.attributes, argv.data(), environ);
  // The posix_spawn functions return the error number instead of setting errno. The pipe ends
  // opened so far close as the locals go out of scope.
  if (error != 0) return fail(spawn_error_kind(error), spawn_error_text(options.program, error));
  child.m_pid = pid;

  // The pid cannot be reused before we reap it, so opening the pidfd after
  // the spawn is race-free.
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  // Without a pidfd the child still works: wait_for polls at short intervals and kill uses the
  // pid.
  if (pidfd >= 0) child.m_pidfd.reset(static_cast<int>(pidfd));
  return child;
}

// The source is left with pid -1, so its destructor finds no child to kill.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_pidfd(std::move(other.m_pidfd)),
      m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)),
      m_stderr(std::move(other.m_stderr)),
      m_status(std::exchange(other.m_status, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  // The child held so far is killed and reaped before its pid is overwritten, since nothing could
  // reap it afterwards.
  release();
  m_pid = std::exchange(other.m_pid, -1);
  m_pidfd = std::move(other.m_pidfd);
  m_stdin = std::move(other.m_stdin);
  m_stdout = std::move(other.m_stdout);
  m_stderr = std::move(other.m_stderr);
  m_status = std::exchange(other.m_status, std::nullopt);
  return *this;
}

ChildProcess::~ChildProcess() {
  release();
}

void ChildProcess::detach() {
  m_stdin.reset();
  m_stdout.reset();
  m_stderr.reset();
  m_pidfd.reset();
  // With the pid forgotten, release has nothing to kill when this object is destroyed.
  m_pid = -1;
}

void ChildProcess::release() {
  // Close our pipe ends first so a child blocked on them is not the reason a
  // kill is needed; then make sure nothing is left to reap.
  m_stdin.reset();
  m_stdout.reset();
  m_stderr.reset();
  if (m_pid > 0 && !m_status) kill_and_wait();
  m_pidfd.reset();
  m_pid = -1;
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  // A stored status is returned again without another waitpid, which could no longer find the
  // reaped child. With no child the result is empty.
  if (m_status || m_pid <= 0) return m_status;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(m_pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == m_pid) m_status = to_exit_status(status);
  // ECHILD means someone else reaped it (a SIGCHLD handler set to ignore);
  // report it as ended rather than wait forever.
  if (result < 0 && errno == ECHILD) m_status = ExitStatus{false, -1, 0};
  return m_status;
}

ExitStatus ChildProcess::wait() {
  // With no child this returns a default ExitStatus at once instead of blocking.
  if (m_status || m_pid <= 0) return m_status.value_or(ExitStatus{});
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(m_pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  m_status = result == m_pid ? to_exit_status(status) : ExitStatus{false, -1, 0};
  return *m_status;
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (auto status = try_wait()) return status;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // One last check catches a child that ended just at the deadline. The cast drops fractions, so
    // less than a millisecond left counts as none, and a zero timeout amounts to a single
    // try_wait.
    if (left.count() <= 0) return try_wait();
    // A pidfd turns readable when the process ends, so poll wakes at once. Without one the loop
    // sleeps at most 10 ms a turn: 25 ms left gives sleeps of about 10, 10 and 5.
    if (m_pidfd) {
      pollfd watch{m_pidfd.get(), POLLIN, 0};
      ::poll(&watch, 1, static_cast<int>(left.count()));
    } else {
      ::usleep(static_cast<useconds_t>(std::min<long>(left.count(), 10) * 1000));
    }
    if (auto status = try_wait()) return status;
  }
}

void ChildProcess::kill() {
  if (m_status || m_pid <= 0) return;
  // The pidfd names the process itself, not a number. The fallback to the pid also hits the right
  // process, because a child not yet reaped keeps its pid.
  if (m_pidfd && ::syscall(SYS_pidfd_send_signal, m_pidfd.get(), SIGKILL, nullptr, 0) == 0) return;
  ::kill(m_pid, SIGKILL);
}

ExitStatus ChildProcess::kill_and_wait() {
  kill();
  return wait();
}

}  // namespace kiv
