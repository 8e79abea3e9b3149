/*
 * Keeps a window's wake times as an ascending list without duplicates, beside a list of keyed
 * deadlines whose times also stand in it. Requests enter through the schedule functions, which
 * insert, move or end deadlines, and reached times leave both lists together.
 */
#include "frame/wake_schedule.h"

#include <algorithm>
#include <compare>
#include <optional>

namespace oskel {

namespace {

// strong_order also ranks NaN and tells -0.0 from 0.0, so the binary searches always have a
// consistent order.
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

namespace {

// Moves the key's pending deadline to `at`, or drops it when `at` is none.
void set_keyed_wake(FrameState& frame, WakeKey key, std::optional<double> at) {
  std::vector<KeyedWake>& keyed = frame.keyed_wakes;
  const auto it =
      std::find_if(keyed.begin(), keyed.end(), [&](const KeyedWake& w) { return w.key == key; });
  if (it != keyed.end()) {
    // An unchanged deadline needs no edit of either list.
    if (at && same_time(it->at, *at)) return;
    const double old = it->at;
    // The entry goes before its time is released, otherwise it would count as a sharer and the old
    // time would stay.
    keyed.erase(it);
    release_wake_time(frame, old);
  }
  if (!at) return;
  keyed.push_back({key, *at});
  insert_wake_time(frame.wake_times, *at);
}

}  // namespace

void schedule_runtime_wake(FrameState& frame, RuntimeWake reason, double at) {
  set_keyed_wake(frame, wake_key(reason), at);
}

void end_runtime_wake(FrameState& frame, RuntimeWake reason) {
  set_keyed_wake(frame, wake_key(reason), std::nullopt);
}

void schedule_wake(FrameState& frame, const WakeAfter& wake, double base) {
  // With base 10, 1 second and 500000000 nanos this gives 11.5.
  const double t = base + (static_cast<double>(wake.seconds) + wake.nanos / 1e9);
  // Without a key there is no deadline to find again, so only a request has an effect.
  if (wake.key == WakeKey::none) {
    if (wake.change == WakeChange::request) insert_wake_time(frame.wake_times, t);
    return;
  }
  set_keyed_wake(frame, wake.key,
                 wake.change == WakeChange::end ? std::nullopt : std::optional<double>(t));
}

void schedule_wakes(FrameState& frame, std::vector<WakeAfter>& wakes, double base) {
  // Order matters: of two requests with the same key, the later one decides.
  for (const WakeAfter& wake : wakes) schedule_wake(frame, wake, base);
  wakes.clear();
}

void drop_reached_wakes(FrameState& frame, double now) {
  std::vector<double>& times = frame.wake_times;
  // upper_bound takes times equal to now as well: at 5, {4, 5, 6} becomes {6}. The keyed test
  // below uses the same boundary, so the lists stay in step.
  times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), now, less_total));
  std::erase_if(frame.keyed_wakes, [now](const KeyedWake& w) { return !less_total(now, w.at); });
}

}  // namespace oskel
