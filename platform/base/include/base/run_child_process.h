#pragma once
// Runs an outside program to its end: feeds it optional input, captures what it
// writes, and kills it with SIGKILL when a time limit passes or the caller
// cancels. The program can never outlive the call.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/child_process.h"

namespace kiv {

struct ChildCommand {
  std::string program{};  // a path, or a bare name looked up on PATH
  std::vector<std::string> arguments{};
  // Bytes for standard input, which is then closed; without them standard
  // input is the null device, or the caller's own with `inherit_stdin`.
  std::optional<std::string> input{};
  bool inherit_stdin = false;
  std::optional<std::chrono::milliseconds> time_limit{};
  // Asked about every 10 ms while the program runs; true kills it.
  std::function<bool()> cancelled{};
  // Gets each standard output line that is not blank, without its line
  // ending, as it arrives (on the calling thread).
  std::function<void(std::string_view)> on_stdout_line{};
  // Off: standard error goes to the null device instead of being captured.
  bool capture_stderr = true;
};

enum class ChildOutcome {
  finished,   // the program ended by itself
  timed_out,  // the time limit passed and it was killed
  cancelled,  // cancelled before the start or while it ran (then killed)
  failed,     // it did not start
};

struct ChildRun {
  ChildOutcome outcome = ChildOutcome::failed;
  // The raw bytes written, whatever had arrived for a killed program.
  // Decode with decode_utf8_lossy where text is wanted.
  std::string stdout_bytes;
  std::string stderr_bytes;
  ExitStatus status;    // meaningful for `finished`
  std::string message;  // why it did not start, for `failed`
};

// Blocks the calling thread while the program runs. After the program ends
// by itself, output still in flight is collected for at most 2 seconds (a
// grandchild may hold the pipes open); after a kill, only what is already there.
ChildRun run_child_process(const ChildCommand& command);

}  // namespace kiv
