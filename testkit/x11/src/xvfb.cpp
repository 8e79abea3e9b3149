/*
 * Starts a private Xvfb server on a display number the server picks itself, and runs X11
 * command-line tools against a given display. The server reports its number through a pipe on its
 * standard output, and start waits for that line before handing back the running process with its
 * display name. Tools run as short-lived children with a time limit, and window searches that ask
 * to wait are turned into repeated searches without waiting.
 */
#include "x11_testkit/xvfb.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "base/run_child_process.h"

namespace kiv::testkit {

Result<XvfbServer> XvfbServer::start(const std::string& screen) {
  SpawnOptions options;
  options.program = "Xvfb";
  // Descriptor 1 is the child's standard output, which the next line makes a pipe, so the display
  // number arrives there.
  options.arguments = {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  options.stdout_mode = StdioMode::pipe;
  options.stderr_mode = StdioMode::null;
  auto process = KIV_TRY(ChildProcess::spawn(ending_with_this_thread(std::move(options))));
  // Xvfb writes its display number and a newline once it listens.
  std::string number;
  // One deadline covers the whole wait; the time left is worked out anew on each turn, so partial
  // reads do not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, and only the newline shows that it is complete: "1" alone
  // could be the start of "12".
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(ErrorKind::timed_out, "Xvfb did not start in 20 s");
    pollfd fd{process.stdout_pipe().get(), POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    ssize_t got = read(fd.fd, buffer, sizeof buffer);
    if (got <= 0) return fail(ErrorKind::io, "Xvfb ended before it named its display");
    number.append(buffer, static_cast<size_t>(got));
  }
  // Drops the newline, so "99\n" becomes ":99".
  number.pop_back();
  std::string display = ":" + number;
  // Changes the environment of this whole process, replacing any earlier DISPLAY.
  setenv("DISPLAY", display.c_str(), 1);
  return XvfbServer(std::move(process), std::move(display));
}

// Wraps the command in setpriv, which has the kernel kill the child when the thread that spawned
// it ends. Xvfb with its arguments becomes "setpriv --pdeathsig KILL -- Xvfb ...". The thread that
// spawns must therefore outlive the use of the child.
SpawnOptions ending_with_this_thread(SpawnOptions options) {
  // The old program name has to be copied into the arguments before it is overwritten below.
  options.arguments.insert(options.arguments.begin(),
                           {"--pdeathsig", "KILL", "--", options.program});
  options.program = "setpriv";
  return options;
}

namespace {

Result<std::string> run_once(const std::string& display, const std::string& program,
                             const std::vector<std::string>& arguments) {
  ChildCommand command;
  command.program = "env";
  // env sets DISPLAY for this one child only, whatever this process has in its own environment.
  command.arguments = {"DISPLAY=" + display, program};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.time_limit = std::chrono::seconds(10);
  ChildRun run = run_child_process(command);
  if (run.outcome != ChildOutcome::finished || !run.status.success())
    return fail(ErrorKind::io, program + " failed: " + run.message + run.stderr_bytes);
  return run.stdout_bytes;
}

// Only an xdotool call whose first argument is "search" and which has "--sync" somewhere counts;
// other commands run just once.
bool is_waiting_search(const std::string& program, const std::vector<std::string>& arguments) {
  return program == "xdotool" && !arguments.empty() && arguments.front() == "search" &&
         std::find(arguments.begin(), arguments.end(), "--sync") != arguments.end();
}

}  // namespace

Result<std::string> run_x11_tool(const std::string& display, const std::string& program,
                                 const std::vector<std::string>& arguments) {
  if (!is_waiting_search(program, arguments)) return run_once(display, program, arguments);
  // xdotool's own wait gives up on the first window destroyed while it walks
  // the tree (a panel handing over to another does that), and a loaded
  // machine can take longer than one run's limit to map a window: ask
  // again without the wait until something matches.
  std::vector<std::string> once;
  std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(once),
               [](const std::string& argument) { return argument != "--sync"; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Result<std::string> found = run_once(display, program, once);
  // A failed run and an empty result both lead to another try. The deadline is checked between
  // runs, so the last one may end after it.
  while (!(found && !found->empty()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = run_once(display, program, once);
  }
  // If the last try failed instead of finding nothing, its own error is returned below.
  if (found && found->empty()) return fail(ErrorKind::timed_out, "no window matched in 60 s");
  return found;
}

}  // namespace kiv::testkit
