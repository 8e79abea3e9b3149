#include "kiv-shell/quit_fallback.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <variant>

namespace kiv::shell {

void start_quit_fallback(QuitFallback& state, std::chrono::milliseconds wait) {
  std::lock_guard guard(state.lock);
  if (state.sender) return;
  auto [sender, receiver] = make_channel<std::monostate>();
  try {
    std::thread fallback([receiver = std::move(receiver), wait, action = state.action]() mutable {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point now = Clock::now();
      // A deadline past the clock's range is no limit at all.
      const bool endless = wait > std::chrono::duration_cast<std::chrono::milliseconds>(
                                      Clock::time_point::max() - now);
      const auto heard = endless ? receiver.recv() : receiver.recv_until(now + wait);
      if (!heard && heard.error() == RecvError::empty && action && *action) (*action)();
    });
    // The kernel keeps 15 bytes of a thread name.
    pthread_setname_np(fallback.native_handle(), "kiv-quit-fallba");
    fallback.detach();
  } catch (const std::system_error&) {
    return;  // the quit goes on without a fallback
  }
  state.sender = std::move(sender);
}

}  // namespace kiv::shell
