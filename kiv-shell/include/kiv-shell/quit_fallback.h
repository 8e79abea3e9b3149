#pragma once
// A quit that hangs still ends the program: a detached thread waits for the
// given time and then runs the action, unless its channel gets a message or
// its sending end is dropped first.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/channel.h"

namespace kiv::shell {

struct QuitFallback {
  std::function<void()> action;  // the quit's: ends the process with status 0
  std::mutex mutex;
  std::optional<Sender<bool>> sender;  // set once the thread runs
};

// Starts the "kiv-quit-fallback" thread unless `state` already has one.
void start_quit_fallback(const std::shared_ptr<QuitFallback>& state,
                         std::chrono::milliseconds wait);

}  // namespace kiv::shell
