#pragma once
// `kiv <command>`: the notes from a terminal or an agent, without a display
// and without the running application. Works on the vault through kiv-core,
// so a running Kiv sees each change through its folder watch.

#include <string>
#include <vector>

namespace kiv::cli {

// The standard streams of the command (file descriptors).
struct CliStreams {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Runs the command the arguments name and returns the exit status: 0, 1
// when the work failed (an unknown note, a write refused), 2 for a command
// used wrongly (unknown command, missing operand, unreadable <when>).
// Failures print one line "kiv: ..." on the error stream.
int run_cli(const std::vector<std::string>& arguments, CliStreams streams = {});

}  // namespace kiv::cli
