#include "oskel-runtime/wake_schedule.h"

#include <algorithm>
#include <compare>

namespace oskel {

namespace {

bool less_total(double a, double b) {
  return std::strong_order(a, b) < 0;
}

bool same_time(double a, double b) {
  return std::strong_order(a, b) == 0;
}

// Removes `t` from the list unless another keyed reason still waits for it.
void release_wake_time(FrameState& frame, double t) {
  const bool shared = std::any_of(frame.keyed_wakes.begin(), frame.keyed_wakes.end(),
                                  [t](const KeyedWake& w) { return same_time(w.at, t); });
  if (shared) return;
  std::vector<double>& times = frame.wake_times;
  const auto at = std::lower_bound(times.begin(), times.end(), t, less_total);
  if (at != times.end() && same_time(*at, t)) times.erase(at);
}

}  // namespace

void insert_wake_time(std::vector<double>& times, double t) {
  const auto at = std::lower_bound(times.begin(), times.end(), t, less_total);
  if (at == times.end() || !same_time(*at, t)) times.insert(at, t);
}

void schedule_wake(FrameState& frame, const WakeAfter& wake, double base) {
  const double t = base + (static_cast<double>(wake.seconds) + wake.nanos / 1e9);
  if (wake.key == WakeKey::none) {
    if (wake.change == WakeChange::request) insert_wake_time(frame.wake_times, t);
    return;
  }
  std::vector<KeyedWake>& keyed = frame.keyed_wakes;
  const auto it = std::find_if(keyed.begin(), keyed.end(),
                               [&](const KeyedWake& w) { return w.key == wake.key; });
  if (it != keyed.end()) {
    const double old = it->at;
    keyed.erase(it);
    release_wake_time(frame, old);
  }
  if (wake.change == WakeChange::end) return;
  keyed.push_back({wake.key, t});
  insert_wake_time(frame.wake_times, t);
}

void schedule_wakes(FrameState& frame, std::vector<WakeAfter>& wakes, double base) {
  for (const WakeAfter& wake : wakes) schedule_wake(frame, wake, base);
  wakes.clear();
}

void drop_reached_wakes(FrameState& frame, double now) {
  std::vector<double>& times = frame.wake_times;
  times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), now, less_total));
  std::erase_if(frame.keyed_wakes, [now](const KeyedWake& w) { return !less_total(now, w.at); });
}

}  // namespace oskel
