#pragma once
// The fallback behind a quit: a detached thread that runs an action (ending
// the process) when nothing has told it to stand down within the wait.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "base/channel.h"

namespace kiv::shell {

struct QuitFallback {
  std::shared_ptr<const std::function<void()>> action;
  std::mutex lock;
  // Present while a fallback thread waits: a message, or dropping it, lets
  // that thread end without running the action.
  std::optional<Sender<std::monostate>> sender;
};

// Starts the thread "kiv-quit-fallback" unless `state` already holds a
// sender. A thread that cannot be started leaves the state as it was.
void start_quit_fallback(QuitFallback& state, std::chrono::milliseconds wait);

}  // namespace kiv::shell
