#pragma once
// The client side of the single-instance channel: where the running
// instance listens, and handing a later launch's arguments to it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace kiv::shell {

// "kiv.sock" inside the configuration folder, as a file-system socket name.
// A path holding a NUL byte is an invalid-input error; one too long for a
// Unix socket address is too.
Result<std::filesystem::path> instance_socket_path(const std::filesystem::path& folder);

struct ForwardTiming {
  int connect_attempts = 40;
  std::chrono::milliseconds connect_pause{50};
  // Bounds the send and the wait for the answer each: an instance that
  // accepts and never answers does not hold the later launch forever.
  std::chrono::milliseconds io_limit{5000};
};

enum class ForwardOutcome : std::uint8_t {
  taken,        // the running instance answered 0x01
  refused,      // it read the launch and closed without answering (it is quitting)
  unreachable,  // nobody listened, the send failed, or no answer came in time
};

// Connects (retrying while nobody listens), sends the launch message and
// reads the one-byte answer.
ForwardOutcome forward_launch_outcome(const std::filesystem::path& socket,
                                      const std::vector<std::string>& arguments,
                                      const ForwardTiming& timing = {});

// True only when the answer is 0x01.
bool forward_launch(const std::filesystem::path& socket, const std::vector<std::string>& arguments,
                    const ForwardTiming& timing = {});

}  // namespace kiv::shell
