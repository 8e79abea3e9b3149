#pragma once
// One child process, owned: started with posix_spawn, watched through a pid
// file descriptor, and never left behind as a zombie. Dropping a ChildProcess
// that still runs kills it with SIGKILL and reaps it.

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kiv {

enum class StdioMode {
  inherit,  // the parent's stream
  null,     // /dev/null
  pipe,     // a pipe whose other end the ChildProcess holds
};

struct SpawnOptions {
  // A path, or a bare name looked up on PATH. Also the child's argv[0].
  std::string program{};
  std::vector<std::string> arguments{};
  StdioMode stdin_mode = StdioMode::null;
  StdioMode stdout_mode = StdioMode::pipe;
  StdioMode stderr_mode = StdioMode::pipe;
};

struct ExitStatus {
  bool exited = false;       // ended by exit(); false when a signal ended it
  int code = 0;              // the exit code when exited
  int signal = 0;            // the signal that ended it otherwise
  bool core_dumped = false;  // the signal also dumped a core

  bool success() const { return exited && code == 0; }
  bool operator==(const ExitStatus&) const = default;
};

class ChildProcess {
 public:
  // Starts the program with the parent's environment and working folder. A
  // start that fails gives the message "spawn <program>" followed by
  // " ENOENT", " EACCES" or ": <system error text>".
  static Result<ChildProcess> spawn(const SpawnOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return m_pid; }
  // -1 when the kernel offers no pid file descriptors; signals then go by pid.
  int pidfd() const { return m_pidfd.get(); }

  // The parent's ends of the pipes asked for (empty otherwise). They are
  // close-on-exec; take them to hand them to reader or writer threads.
  UniqueFd& stdin_pipe() { return m_stdin; }
  UniqueFd& stdout_pipe() { return m_stdout; }
  UniqueFd& stderr_pipe() { return m_stderr; }

  // The exit status once reaped; reaps without blocking when it has ended.
  std::optional<ExitStatus> try_wait();
  // Blocks until the child ends.
  ExitStatus wait();
  // Waits at most `timeout`; nothing when it still runs.
  std::optional<ExitStatus> wait_for(std::chrono::milliseconds timeout);
  // Sends SIGKILL unless the child was already reaped; errors are ignored.
  void kill();
  ExitStatus kill_and_wait();

  bool reaped() const { return m_status.has_value(); }

  // Gives the child up without killing it, for a process that must outlive
  // this program (the system reaps it once this program has ended).
  void detach();

 private:
  ChildProcess() = default;
  void release();

  pid_t m_pid = -1;
  UniqueFd m_pidfd;
  UniqueFd m_stdin;
  UniqueFd m_stdout;
  UniqueFd m_stderr;
  std::optional<ExitStatus> m_status;
};

}  // namespace kiv
