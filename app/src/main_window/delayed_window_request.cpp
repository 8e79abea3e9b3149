#include "kiv-app/delayed_window_request.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/detached_thread.h"
#include "kiv-app/background_results.h"
#include "kiv-app/main_post.h"

namespace kiv::app {

namespace {

// The whole delay on the monotonic clock: a signal wakes the sleep early,
// and it sleeps on to the same end. A sleep that fails otherwise would post
// at the wrong moment, so the program stops instead.
void sleep_on_monotonic_clock(std::chrono::nanoseconds delay) {
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
  end.tv_sec += static_cast<time_t>(seconds.count());
  end.tv_nsec += static_cast<long>((delay - seconds).count());
  if (end.tv_nsec >= 1'000'000'000) {
    end.tv_sec += 1;
    end.tv_nsec -= 1'000'000'000;
  }
  while (const int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr)) {
    if (error == EINTR) continue;
    std::fprintf(stderr, "kiv: delayed window request: %s\n",
                 std::generic_category().message(error).c_str());
    std::abort();
  }
}

}  // namespace

void delayed_window_request(DelayedWindowJob job) {
  if (job.delay > std::chrono::nanoseconds::zero()) sleep_on_monotonic_clock(job.delay);
  post_to_main(job.app, [width = job.width, height = job.height, snappy = job.snappy](
                            AppState&, oskel::WindowRequests& requests) {
    apply_deferred_resize(requests, width, height, snappy);
  });
}

void start_delayed_window_request(DelayedWindowJob job) {
  spawn_detached([job = std::move(job)]() mutable { delayed_window_request(std::move(job)); });
}

}  // namespace kiv::app
