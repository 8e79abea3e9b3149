#include "kiv-shell/quit_fallback.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace kiv::shell {

void start_quit_fallback(const std::shared_ptr<QuitFallback>& state,
                         std::chrono::milliseconds wait) {
  std::lock_guard lock(state->mutex);
  if (state->sender) return;
  auto [sender, receiver] = make_channel<bool>();
  const auto now = std::chrono::steady_clock::now();
  const bool unlimited = wait > std::chrono::steady_clock::time_point::max() - now;
  const auto deadline = unlimited ? now : now + wait;
  try {
    std::thread([action = state->action, receiver = std::move(receiver), deadline,
                 unlimited]() mutable {
      pthread_setname_np(pthread_self(), "kiv-quit-fallback");
      // A deadline too far to represent means waiting without a limit.
      auto got = unlimited ? receiver.recv() : receiver.recv_until(deadline);
      if (!got && got.error() == RecvError::empty && action) action();
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread: the quit goes on without a fallback
  }
  state->sender = std::move(sender);
}

}  // namespace kiv::shell
