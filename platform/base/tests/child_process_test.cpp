/*
 * Tests starting and supervising child processes with small real programs, mostly shell scripts.
 * The first group runs whole commands through run_child_process() and checks outcome, output and
 * timing; the second drives ChildProcess and its input pipe directly. Time bounds are loose on
 * purpose: they tell a prompt end from waiting out a long sleep, not exact durations.
 */
#include "base/child_process.h"
#include "base/pipe_write.h"
#include "base/run_child_process.h"
#include "testkit_temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

namespace kiv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ChildCommand shell(std::string script) {
  return {"/bin/sh", {"-c", std::move(script)}};
}

// waitpid() fails with ECHILD only when this process has no such child left; a zombie would return
// its pid and a running child 0.
bool is_reaped(pid_t pid) {
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(RunChildProcess, FeedsInputAndCapturesBothStreamsAndTheExitCode) {
  ChildCommand command = shell("cat; echo oops >&2; exit 3");
  // The explicit length 11 keeps the NUL byte, which would otherwise end the literal at "hello".
  command.input = std::string("hello\0world", 11);
  const ChildRun run = run_child_process(command);
  ASSERT_EQ(run.outcome, ChildOutcome::finished) << run.message;
  EXPECT_EQ(run.stdout_bytes, std::string("hello\0world", 11));
  EXPECT_EQ(run.stderr_bytes, "oops\n");
  EXPECT_EQ(run.status, (ExitStatus{true, 3, 0}));
  EXPECT_FALSE(run.status.success());
}

TEST(RunChildProcess, MovesMegabytesBothWaysWithoutDeadlock) {
  // 3 MiB is far more than a pipe normally holds. Writing everything before reading would leave
  // cat blocked on its output and the parent blocked on its input.
  std::string input(3 << 20, '\0');
  // Multiplying by 7 runs through all 256 byte values, so binary content is covered and most
  // misplaced chunks would show.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
  ChildCommand command{"cat"};  // found on PATH
  command.input = input;
  const ChildRun run = run_child_process(command);
  ASSERT_EQ(run.outcome, ChildOutcome::finished);
  EXPECT_TRUE(run.status.success());
  EXPECT_EQ(run.stdout_bytes, input);
}

TEST(RunChildProcess, ProgramThatIgnoresItsInputDoesNotRaiseSigpipe) {
  // The shell closes its standard input and exits, so the 1 MiB cannot be delivered; the run must
  // still count as a success.
  ChildCommand command = shell("exec 0<&-; exit 0");
  command.input = std::string(1 << 20, 'x');
  const ChildRun run = run_child_process(command);
  EXPECT_EQ(run.outcome, ChildOutcome::finished);
  EXPECT_TRUE(run.status.success());
}

TEST(RunChildProcess, TimeLimitKillsAndKeepsWhatArrived) {
  // exec makes sleep take over the shell's process, so the kill hits it directly and no leftover
  // process holds the output pipe.
  ChildCommand command = shell("echo started; exec sleep 30");
  command.time_limit = 200ms;
  const auto start = Clock::now();
  const ChildRun run = run_child_process(command);
  EXPECT_EQ(run.outcome, ChildOutcome::timed_out);
  EXPECT_EQ(run.stdout_bytes, "started\n");
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(RunChildProcess, ZeroTimeLimitStillStartsThenKills) {
  ChildCommand command = shell("exec sleep 30");
  // The limit is tested only after the spawn and one round of the loop, so a zero limit reports
  // timed_out and not failed.
  command.time_limit = 0ms;
  EXPECT_EQ(run_child_process(command).outcome, ChildOutcome::timed_out);
}

TEST(RunChildProcess, CancelKillsARunningProgram) {
  std::atomic<bool> cancel = false;
  ChildCommand command = shell("exec sleep 30");
  command.cancelled = [&] { return cancel.load(); };
  std::jthread canceller([&] {
    std::this_thread::sleep_for(50ms);
    cancel = true;
  });
  const auto start = Clock::now();
  // The callback cannot wake poll(), so this relies on the loop asking it at short intervals.
  EXPECT_EQ(run_child_process(command).outcome, ChildOutcome::cancelled);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(RunChildProcess, AlreadyCancelledStartsNothing) {
  const testkit::TempFolder folder;
  // The script would create this file, so its absence shows that the shell never ran.
  const std::string marker = (folder.path() / "not-started").string();
  ChildCommand command = shell("touch '" + marker + "'");
  command.cancelled = [] { return true; };
  EXPECT_EQ(run_child_process(command).outcome, ChildOutcome::cancelled);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunChildProcess, ReportsWhyAProgramDidNotStart) {
  const testkit::TempFolder folder;
  // Mode 0600 has no execute bit, which gives EACCES although the file exists.
  const std::string not_executable = folder.write("script", "#!/bin/sh\necho hi\n", 0600).string();

  struct Case {
    std::string program;
    std::string message;
  } cases[] = {
      {"/nonexistent/kiv-helper", "spawn /nonexistent/kiv-helper ENOENT"},
      {"kiv-no-such-program-on-path", "spawn kiv-no-such-program-on-path ENOENT"},
      {not_executable, "spawn " + not_executable + " EACCES"},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_child_process({c.program});
    EXPECT_EQ(run.outcome, ChildOutcome::failed);
    EXPECT_EQ(run.message, c.message);
  }
}

TEST(RunChildProcess, HandsOverNonBlankLinesAsTheyArrive) {
  std::vector<std::string> lines;
  // The doubled backslashes leave the escapes to the shell's printf. "one" loses its carriage
  // return, the empty and blank lines vanish, and "three" has no newline, so it arrives only when
  // the splitter finishes. The captured bytes stay unchanged.
  ChildCommand command = shell("printf 'one\\r\\n\\n   \\ntwo\\nthree'");
  command.on_stdout_line = [&](std::string_view line) { lines.emplace_back(line); };
  const ChildRun run = run_child_process(command);
  EXPECT_EQ(run.stdout_bytes, "one\r\n\n   \ntwo\nthree");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(RunChildProcess, AGrandchildHoldingThePipeDelaysTheResultAtMostBriefly) {
  // The background sleep inherits standard output and keeps it open after the shell exits, so end
  // of stream does not come with the exit; the drain limit ends the wait.
  ChildCommand command = shell("sleep 3 & echo parent done");
  const auto start = Clock::now();
  const ChildRun run = run_child_process(command);
  EXPECT_EQ(run.outcome, ChildOutcome::finished);
  EXPECT_EQ(run.stdout_bytes, "parent done\n");
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(ChildProcess, ReportsDeathBySignal) {
  // $$ is the shell's own pid. A death by signal is reported with exit code -1 and the signal
  // number.
  auto child = ChildProcess::spawn({"/bin/sh", {"-c", "kill -TERM $$"}});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->wait(), (ExitStatus{false, -1, SIGTERM}));
}

TEST(ChildProcess, DroppingARunningChildKillsAndReapsIt) {
  // Declared outside the block because the pid is checked after the child object has been
  // destroyed.
  pid_t pid = -1;
  {
    auto child = ChildProcess::spawn({"sleep", {"30"}});
    ASSERT_TRUE(child);
    pid = child->pid();
    EXPECT_GE(child->pidfd(), 0);
    // An empty result means the time ran out with the child still running.
    EXPECT_FALSE(child->wait_for(20ms));
  }
  EXPECT_TRUE(is_reaped(pid));
}

TEST(ChildProcess, WaitForSeesAQuickExit) {
  auto child = ChildProcess::spawn({"true", {}, StdioMode::null, StdioMode::null, StdioMode::null});
  ASSERT_TRUE(child);
  const auto status = child->wait_for(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  EXPECT_TRUE(child->reaped());
  child->kill();  // a no-op once reaped: the pid may already belong to someone else
}

TEST(ChildProcess, WritingToAChildThatStoppedReadingIsAnErrorNotASignal) {
  auto child = ChildProcess::spawn(
      {"/bin/sh", {"-c", "read line; exit 0"}, StdioMode::pipe, StdioMode::null, StdioMode::null});
  ASSERT_TRUE(child);
  ASSERT_TRUE(write_all(child->stdin_pipe().get(), "first line\n"));
  // Once the child has been waited for, no reader is left, so the next write must fail.
  child->wait();
  // SIGPIPE keeps its default action here: were it raised, the test would die.
  const Result<void> written = write_all(child->stdin_pipe().get(), std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ErrorKind::io);
  EXPECT_EQ(written.error().message, "Broken pipe");
}

TEST(ChildProcess, AChildThatEndsWhileAWriteWaitsIsAnErrorNotASignal) {
  auto child = ChildProcess::spawn(
      {"/bin/sh", {"-c", "sleep 0.2"}, StdioMode::pipe, StdioMode::null, StdioMode::null});
  ASSERT_TRUE(child);
  // More than the pipe holds: the write waits, and the child ends under it.
  const Result<void> written = write_all(child->stdin_pipe().get(), std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Broken pipe");
  child->wait();
}

}  // namespace
}  // namespace kiv
