/*
 * Runs queued actions whose time has come, at most kTriggersPerFrame in a call, and keeps a sorted
 * list of frame wake times.
 */
#include "oskel-tooling/playground_triggers.h"
#include "oskel-runtime/window_runtime.h"

#include <algorithm>

namespace oskel {

std::size_t run_due_triggers(std::vector<TimedTrigger>& queue, double clock,
                             WindowFrames& runtime) {
  const double limit = clock + kTriggerDueSlack;
  std::size_t ran = 0;
  while (ran < kTriggersPerFrame) {
    // The earliest due entry; of equal times the one fired first.
    auto next = queue.end();
    for (auto it = queue.begin(); it != queue.end(); ++it)
      if (it->due <= limit && (next == queue.end() || it->due < next->due)) next = it;
    if (next == queue.end()) break;
    // Moved out before the erase, which destroys the entry and invalidates iterators; none is used
    // once the action runs.
    const std::shared_ptr<const TriggerAction> action = std::move(next->action);
    queue.erase(next);
    if (action && *action) (*action)(runtime);
    ++ran;
  }
  return ran;
}

void request_frame_at(WindowRuntimeCore& runtime, double time) {
  std::vector<double>& times = runtime.frame.wake_times;
  const auto at = std::lower_bound(times.begin(), times.end(), time);
  // Keeps the list ascending and without repeats: 2.0 goes between 1.0 and 3.0, and a second 2.0
  // is dropped.
  if (at == times.end() || *at != time) times.insert(at, time);
}

}  // namespace oskel
