/*
 * Runs a program to its end and gathers its output, exit status and the reason the run ended. Each
 * round, a single-threaded loop polls the parent's pipe ends together with the child's pid
 * descriptor, moves ready bytes, and then checks for exit, cancellation and the time limit in that
 * order. Output goes to the result's strings and, for standard output, also through a line
 * splitter to the caller's callback. After the loop, leftover output is drained or the child is
 * killed, and only then is the last unfinished line handed over.
 */
#include "base/run_child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "base/pipe_write.h"

namespace kiv {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest wait per round when the loop has to look for itself, because neither a cancel callback
// nor a missing pid descriptor can wake poll().
constexpr milliseconds kPollInterval{10};
// Bounds the wait for end of stream after the child has exited, since a process it started may
// still hold the pipes open.
constexpr milliseconds kDrainAfterExit{2000};

void set_nonblocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Splits standard output into lines for the callback.
class LineSplitter {
 public:
  // Keeps a reference to the callback, so the command must outlive the splitter.
  explicit LineSplitter(const std::function<void(std::string_view)>& sink) : m_sink(sink) {}

  // Emits every complete line and keeps the tail for the next call: after "one\ntw" the callback
  // has seen "one" and "tw" stays pending.
  void feed(std::string_view bytes) {
    if (!m_sink) return;
    m_pending.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = m_pending.find('\n', start)) != std::string::npos; start = end + 1)
      emit(std::string_view(m_pending).substr(start, end - start));
    // Erased once after the loop, because the emitted views point into m_pending and `start`
    // counts from its old beginning.
    m_pending.erase(0, start);
  }

  // Hands over a last line that had no newline. Call it after the final feed(), or a line would be
  // cut in two.
  void finish() {
    if (!m_pending.empty()) emit(m_pending);
    m_pending.clear();
  }

 private:
  // Strips one trailing carriage return, so CRLF output reads like LF output, and drops lines made
  // only of white space.
  void emit(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool blank = std::all_of(line.begin(), line.end(), [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    });
    if (!blank) m_sink(line);
  }

  const std::function<void(std::string_view)>& m_sink;
  std::string m_pending;
};

// The parent's side of the three pipes, pumped by one poll loop.
struct Streams {
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
  // A view into the command's input; it shrinks from the front as bytes are written.
  std::string_view unsent;
  std::string* output_bytes;
  std::string* error_bytes;
  LineSplitter* lines;

  bool reading() const { return output || error; }

  // Reads until the pipe is empty (EAGAIN) or ended. The descriptor must be non-blocking,
  // otherwise the read after the last available byte would stall the whole loop.
  void read_from(UniqueFd& fd, std::string& into, bool is_output) {
    char buffer[65536];
    while (true) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
        if (is_output) lines->feed({buffer, static_cast<std::size_t>(got)});
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      fd.reset();  // end of stream, or an error that ends it
      return;
    }
  }

  // Writes as much as the pipe takes and returns on EAGAIN to continue in a later round. Once all
  // is sent, closing the pipe gives the child its end of input.
  void write_input() {
    while (!unsent.empty()) {
      const ssize_t put = write_without_sigpipe(input.get(), unsent.data(), unsent.size());
      if (put > 0) {
        unsent.remove_prefix(static_cast<std::size_t>(put));
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno == EAGAIN) return;
      break;  // the program closed its input: what it did not read is dropped
    }
    input.reset();
  }

  // One round: waits up to `timeout` (-1: until something happens) for the
  // pipes or the pid file descriptor, then moves whatever is ready.
  void pump(int pidfd, int timeout) {
    pollfd watch[4];
    nfds_t count = 0;
    auto add = [&](int fd, short events) {
      // Closed streams and an absent pid descriptor are left out, so the array holds between zero
      // and four entries.
      if (fd >= 0) watch[count++] = pollfd{fd, events, 0};
    };
    add(input.get(), POLLOUT);
    add(output.get(), POLLIN);
    add(error.get(), POLLIN);
    add(pidfd, POLLIN);
    // A timeout and a failed or interrupted poll() both end the round with nothing moved; the
    // caller checks its conditions and comes back.
    if (::poll(watch, count, timeout) <= 0) return;
    for (nfds_t i = 0; i < count; ++i) {
      // Any event counts, including a hang-up or error that was not asked for: the read or write
      // that follows finds out what happened. The pid descriptor matches no branch, as waking up
      // is all it has to do.
      if (!watch[i].revents) continue;
      if (watch[i].fd == input.get())
        write_input();
      else if (watch[i].fd == output.get())
        read_from(output, *output_bytes, true);
      else if (watch[i].fd == error.get())
        read_from(error, *error_bytes, false);
    }
  }
};

// Picks the shortest wait that misses nothing: -1 when only pipes and the pid descriptor matter,
// 10 ms when polling is needed, and never past the time limit.
int poll_timeout(const ChildCommand& command, bool has_pidfd, Clock::time_point start) {
  milliseconds wait = milliseconds::max();
  if (command.cancelled || !has_pidfd) wait = kPollInterval;
  if (command.time_limit) {
    // The cast drops fractions, so 1 ms is added: with 149.6 ms left the wait is 150, not 149.
    // Without it the last fraction of a millisecond would be spent in zero-length polls.
    const auto left =
        std::chrono::duration_cast<milliseconds>(start + *command.time_limit - Clock::now()) +
        milliseconds(1);
    wait = std::min(wait, std::max(left, milliseconds(0)));
  }
  return wait == milliseconds::max() ? -1 : static_cast<int>(wait.count());
}

}  // namespace

ChildRun run_child_process(const ChildCommand& command) {
  ChildRun run;
  // Asked before spawning, so a run cancelled in advance starts no process.
  if (command.cancelled && command.cancelled()) {
    run.outcome = ChildOutcome::cancelled;
    return run;
  }

  SpawnOptions options{command.program, command.arguments,
                       command.input           ? StdioMode::pipe
                       : command.inherit_stdin ? StdioMode::inherit
                                               : StdioMode::null,
                       StdioMode::pipe, command.capture_stderr ? StdioMode::pipe : StdioMode::null};
  Result<ChildProcess> spawned = ChildProcess::spawn(options);
  if (!spawned) {
    run.outcome = ChildOutcome::failed;
    run.message = spawned.error().message;
    return run;
  }
  ChildProcess& child = *spawned;

  LineSplitter lines(command.on_stdout_line);
  Streams streams{std::move(child.stdin_pipe()),
                  std::move(child.stdout_pipe()),
                  std::move(child.stderr_pipe()),
                  {},
                  &run.stdout_bytes,
                  &run.stderr_bytes,
                  &lines};
  if (command.input) streams.unsent = *command.input;
  // Only the parent's pipe ends change; the child's ends are separate open files and keep blocking
  // as programs expect.
  for (UniqueFd* fd : {&streams.input, &streams.output, &streams.error})
    if (*fd) set_nonblocking(fd->get());
  // Input that is present but empty still gets a pipe; closing it now lets the child see end of
  // file at once.
  if (streams.input && streams.unsent.empty()) streams.input.reset();

  const Clock::time_point start = Clock::now();
  while (true) {
    streams.pump(child.pidfd(), poll_timeout(command, child.pidfd() >= 0, start));
    // Checked before cancellation and the limit, so a child that has already ended is reported as
    // finished even if either applies in the same round.
    if (auto status = child.try_wait()) {
      run.outcome = ChildOutcome::finished;
      run.status = *status;
      break;
    }
    if (command.cancelled && command.cancelled()) {
      run.outcome = ChildOutcome::cancelled;
      break;
    }
    if (command.time_limit && Clock::now() - start >= *command.time_limit) {
      run.outcome = ChildOutcome::timed_out;
      break;
    }
  }

  streams.input.reset();
  if (run.outcome == ChildOutcome::finished) {
    // The child is gone but its pipes may still hold data. One deadline covers all rounds, so a
    // trickle of output cannot extend the wait.
    const Clock::time_point stop = Clock::now() + kDrainAfterExit;
    while (streams.reading()) {
      const auto left = std::chrono::duration_cast<milliseconds>(stop - Clock::now());
      if (left.count() <= 0) break;
      streams.pump(-1, static_cast<int>(left.count()));
    }
  } else {
    // Killing comes first so that the child can write no more; the single pump then reads each
    // ready pipe until it is empty.
    child.kill_and_wait();
    streams.pump(-1, 0);  // keep what had already arrived
  }
  lines.finish();
  return run;
}

}  // namespace kiv
