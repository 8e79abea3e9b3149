#include "app-jobs/delayed_request.h"

#include <thread>

namespace kiv::app {

void start_delayed_request(std::chrono::nanoseconds delay, std::function<void()> post) {
  std::thread([delay, post = std::move(post)] {
    // sleep_for goes on after a signal for the time that is left.
    if (delay > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(delay);
    post();
  }).detach();
}

}  // namespace kiv::app
